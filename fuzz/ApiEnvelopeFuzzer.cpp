// Any bytes as a reply body of the maker's API: the envelope, then its payload as every type a
// service asks for.
#include "FuzzSupport.h"

#include "api/APIResponse.h"
#include "api/Hotword.h"
#include "api/LoginResponse.h"
#include "api/RecognizeAudioAssistantResponse.h"
#include "api/RecognizeAudioFileResponse.h"
#include "api/RewriteTextResponse.h"
#include "api/TextCorrectionGroup.h"
#include "api/TranslationReply.h"
#include "api/User.h"

namespace {

template <typename... T>
void readPayloadAs(const Envelope& envelope)
{
    (APIResponse<T>(envelope).toResult(), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = FuzzSupport::bytes(data, size);
    Envelope::parseJson(body);
    const auto envelope = Envelope::decode(body);
    if (envelope.ok()) {
        readPayloadAs<bool, User, LoginResponse, QList<Hotword>, RecognizeAudioFileResponse,
                      RecognizeAudioAssistantResponse, RewriteTextResponse, QList<TextCorrectionGroup>,
                      TranslationReply>(envelope.value());
    }
    FuzzSupport::settle();
    return 0;
}
