// The foreign keys of the host's schema as the purge reads them from the system tables, and
// whether they guard every reference to a row the purge deletes.
#include "purge/HostReferences.h"

#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One variant of the host schema with the answers expected of HostReferences for it. The flags are
// written out by hand for each case, so a new case has to state all four.
struct SchemaCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    // Run after the host schema.
    QString change;
    // A key counts only if it refuses the delete: one that cascades or sets null is expected as
    // false, just like a missing one.
    bool itemParents;
    bool itemTransfers;
    bool paySumItems;
    bool guardsAll;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const SchemaCase& schema, std::ostream* out) {
    *out << schema.name;
}

class HostReferencesTest : public testing::TestWithParam<SchemaCase> {};

TEST_P(HostReferencesTest, FindsTheKeysThatRefuseTheDeleteOfAReferredRow) {
    const SchemaCase& schema = GetParam();
    // Declared before the connection, so it is destroyed after it: the directory and the database
    // file in it outlast the connection's use of them.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("host.fdb"));
    firebird::CreateDatabase(path, firebird::HostSchema() + schema.change);
    IbxConnection connection;
    connection.Open(path);
    const HostReferences references = HostReferences::Read(connection.Query);
    EXPECT_EQ(references.ItemParents, schema.itemParents);
    EXPECT_EQ(references.ItemTransfers, schema.itemTransfers);
    EXPECT_EQ(references.PaySumItems, schema.paySumItems);
    // Checked apart from the three flags: losing one key, as in WithoutTheTransferKey with true,
    // false, true, must already make this false.
    EXPECT_EQ(references.GuardsAll(), schema.guardsAll);
}

// Ends with its own commit, so that cases can append statements that build on the key being gone.
const QString DropTransferKey =
    QStringLiteral("alter table RPO drop constraint FK_RPO_REMITTANCE;\ncommit;\n");

INSTANTIATE_TEST_SUITE_P(
    Schemas, HostReferencesTest,
    testing::Values(
        SchemaCase{"AsTheHostKeepsIt", QString(), true, true, true, true},
        SchemaCase{"WithoutForeignKeys", firebird::WithoutForeignKeys(), false, false, false,
                   false},
        SchemaCase{"WithoutTheTransferKey", DropTransferKey, true, false, true, false},
        SchemaCase{"PaySumsThatGoWithTheirItem",
                   QStringLiteral("alter table RPOPAYSUM_VALUES drop constraint "
                                  "FK_RPOPAYSUM_VALUES_RPO;\ncommit;\nalter table "
                                  "RPOPAYSUM_VALUES add constraint FK_PAYSUM_CASCADE foreign key "
                                  "(RPOID) references RPO (ID) on delete cascade;\ncommit;\n"),
                   true, true, false, false},
        SchemaCase{"ATransferKeySetToNull",
                   DropTransferKey +
                       QStringLiteral("alter table RPO add constraint FK_TRANSFER_NULL foreign "
                                      "key (REMITTANCE_ID) references REMITTANCE (ID) on delete "
                                      "set null;\ncommit;\n"),
                   true, false, true, false},
        // A key of another table of the host does not stand in for one of the purged tables.
        SchemaCase{"AKeyElsewhereOnlyLooksAlike",
                   DropTransferKey +
                       QStringLiteral("create table RPO_NOTES (ID integer not null primary key, "
                                      "REMITTANCE_ID integer references REMITTANCE (ID));\n"
                                      "commit;\n"),
                   true, false, true, false}),
    [](const testing::TestParamInfo<SchemaCase>& info) { return std::string(info.param.name); });

} // namespace
