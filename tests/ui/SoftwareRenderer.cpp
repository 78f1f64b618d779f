// The pages of these tests draw as the program draws them: with the software renderer, which runs
// no shader effects.
#include "qml/UiModule.h"
#include "support/TestEnvironment.h"

namespace {

const bool registered = TestEnvironment::beforeApplication(&UiModule::useSoftwareRenderer);

} // namespace
