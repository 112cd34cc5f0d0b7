/*
 * Makes Firebird databases slow on purpose and reads back how their counts met. The scripts spin
 * inside the engine, in a procedure behind a view or in a commit trigger, and a context variable
 * of the transaction decides whether to wait. What the counts did stays in sequences, which the
 * query functions read.
 */
#include "tests/support/SlowWork.h"

#include "tests/support/FirebirdFixture.h"

namespace slowwork {

// WAITED is set before the wait, so a second reading in the same transaction returns its rows at
// once. COUNTS_RUNNING goes up before the wait and down after it: a count that gets 2 from it
// knows that another is still waiting. Row 1 is dated 2013-01-01 and row 31 2013-01-31.
QString CountsScript() {
    return QStringLiteral(
        "create table REMITTANCE (ID integer not null primary key, REMITTANCEDATE date);\n"
        "create table ITEM_ROWS (ID integer not null primary key, DOCDATE timestamp,\n"
        "    PARENT_ID integer, REMITTANCE_ID integer);\n"
        "create sequence COUNTS_RUNNING;\n"
        "create sequence COUNTS_OVERLAPPING;\n"
        "create sequence COUNTS_BEGUN;\n"
        "create table COUNT_TIME (MS integer);\n"
        "insert into COUNT_TIME values (300);\n"
        "set term ^;\n"
        "create procedure SLOW_ITEMS returns (ID integer, DOCDATE timestamp, PARENT_ID integer,\n"
        "    REMITTANCE_ID integer) as\n"
        "  declare started timestamp;\n"
        "  declare running bigint;\n"
        "  declare ms integer;\n"
        "begin\n"
        "  if (rdb$get_context('USER_TRANSACTION', 'WAITED') is null) then\n"
        "  begin\n"
        "    running = rdb$set_context('USER_TRANSACTION', 'WAITED', '1');\n"
        "    running = gen_id(COUNTS_BEGUN, 1);\n"
        "    running = gen_id(COUNTS_RUNNING, 1);\n"
        "    if (running > 1) then\n"
        "      running = gen_id(COUNTS_OVERLAPPING, 1);\n"
        "    select MS from COUNT_TIME into :ms;\n"
        "    started = cast('NOW' as timestamp);\n"
        "    while (datediff(millisecond from started to cast('NOW' as timestamp)) < ms) do\n"
        "      started = started;\n"
        "    running = gen_id(COUNTS_RUNNING, -1);\n"
        "  end\n"
        "  for select ID, DOCDATE, PARENT_ID, REMITTANCE_ID from ITEM_ROWS\n"
        "      into :ID, :DOCDATE, :PARENT_ID, :REMITTANCE_ID do\n"
        "    suspend;\n"
        "end^\n"
        "execute block as\n"
        "  declare n integer = 1;\n"
        "begin\n"
        "  while (n <= 31) do\n"
        "  begin\n"
        "    insert into ITEM_ROWS values (:n, dateadd(:n - 1 day to date '2013-01-01'), null,\n"
        "        null);\n"
        "    n = n + 1;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n"
        "create view RPO (ID, DOCDATE, PARENT_ID, REMITTANCE_ID) as\n"
        "  select ID, DOCDATE, PARENT_ID, REMITTANCE_ID from SLOW_ITEMS;\n");
}

// The procedure reads MS once, before its loop, so a count already waiting keeps its time.
void SetCountTime(const QString& database, int ms) {
    firebird::RunScript(database,
                        QStringLiteral("update COUNT_TIME set MS = %1;\ncommit;\n").arg(ms));
}

// A step of 0 reads the sequence without moving it. Further readings in one transaction add
// nothing.
qint64 CountsBegun(const QString& database) {
    return firebird::QueryInteger(
        database, QStringLiteral("select gen_id(COUNTS_BEGUN, 0) from rdb$database"));
}

// Three counts at once give 2: the first finds none running, the others do.
qint64 Overlaps(const QString& database) {
    return firebird::QueryInteger(
        database, QStringLiteral("select gen_id(COUNTS_OVERLAPPING, 0) from rdb$database"));
}

// Only a transaction that carries the mark waits; elsewhere the mark is null, the comparison is
// not true and the commit goes through at once.
QString CommitScript() {
    return QStringLiteral(
        "set term ^;\n"
        "create trigger MARK_DELETION for RPO after delete as\n"
        "  declare marked integer;\n"
        "begin\n"
        "  marked = rdb$set_context('USER_TRANSACTION', 'DELETED', '1');\n"
        "end^\n"
        "create trigger SLOW_COMMIT on transaction commit as\n"
        "  declare started timestamp;\n"
        "begin\n"
        "  if (rdb$get_context('USER_TRANSACTION', 'DELETED') = '1') then\n"
        "  begin\n"
        "    started = cast('NOW' as timestamp);\n"
        "    while (datediff(millisecond from started to cast('NOW' as timestamp)) < 3000) do\n"
        "      started = started;\n"
        "  end\n"
        "end^\n"
        "set term ;^\n");
}

} // namespace slowwork
