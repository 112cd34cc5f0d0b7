// Loading the client library: a library that is missing, or that lacks the functions, is
// reported by name, with the loader's reason.
#include "platform/ibx/FbClient.h"

#include "platform/ibx/EIBError.h"

#include <gtest/gtest.h>

namespace {

struct LoadFailure {
    const char* library;
    const char* reason;
};

void PrintTo(const LoadFailure& failure, std::ostream* out) {
    *out << failure.library;
}

class FbClientLoadFailure : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(FbClientLoadFailure, NamesTheLibraryAndTheLoadersReason) {
    const LoadFailure& failure = GetParam();
    try {
        FbClient client(failure.library);
        FAIL() << "loaded " << failure.library;
    } catch (const EIBError& error) {
        const QString prefix =
            QStringLiteral("Не удалось загрузить клиентскую библиотеку %1: ").arg(failure.library);
        EXPECT_TRUE(error.Message.startsWith(prefix)) << error.what();
        EXPECT_TRUE(error.Message.mid(prefix.size()).contains(QLatin1String(failure.reason)))
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, FbClientLoadFailure,
    ::testing::Values(
        LoadFailure{"libno-such-client.so.2",
                    "libno-such-client.so.2: cannot open shared object file: No such file"},
        // A library that loads but is no Firebird client.
        LoadFailure{"libz.so.1", "undefined symbol: isc_attach_database"}));

} // namespace
