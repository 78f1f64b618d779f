// Opens the application's store as start-up does; prints "opened" when that worked.
#include "util/ModelContainer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const auto store = ModelContainer::openOrExit();
    std::puts(store ? "opened" : "no store");
    return 0;
}
