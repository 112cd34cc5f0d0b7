/*
 * Gathers the ids that the three tables hold, either queried from a database or taken from the
 * tricky fixture's constants, so that a test can compare them with one `==`, and prints them when
 * they differ.
 */
#include "tests/forms/TableRows.h"

#include "tests/support/FirebirdFixture.h"

TableRows TableRows::Of(const QString& database) {
    using firebird::QueryIntegers;
    // List equality goes by position, so `order by ID` keeps row storage order out of the
    // comparison; the fixture's constants must ascend too.
    return {QueryIntegers(database, QStringLiteral("select ID from RPO order by ID")),
            QueryIntegers(database, QStringLiteral("select ID from REMITTANCE order by ID")),
            QueryIntegers(database, QStringLiteral("select ID from RPOPAYSUM_VALUES order by ID"))};
}

TableRows TableRows::AllTricky() {
    using namespace firebird::tricky;
    return {AllRpo, AllRemittance, AllPaySums};
}

TableRows TableRows::MainSurvivors() {
    using namespace firebird::tricky;
    return {MainSurvivingRpo, MainSurvivingRemittance, MainSurvivingPaySums};
}

// GoogleTest calls this for a failed comparison; ids 3 and 7 print as `RPO { 3 7 } `.
void PrintTo(const TableRows& rows, std::ostream* out) {
    const auto ids = [out](const char* table, const QList<qint64>& list) {
        *out << table << " {";
        for (const qint64 id : list)
            *out << ' ' << id;
        *out << " } ";
    };
    ids("RPO", rows.rpo);
    ids("REMITTANCE", rows.remittance);
    ids("RPOPAYSUM_VALUES", rows.paySums);
}
