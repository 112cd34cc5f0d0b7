#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"

#include <QString>
#include <initializer_list>

namespace bench {

// A connection of the bench's own to `database` as SYSDBA, opened at once, with its transaction
// (of `options`, the library's defaults where none) and a query on both.
struct BenchConnection {
    explicit BenchConnection(const QString& database,
                             std::initializer_list<const char*> options = {});
    BenchConnection(const BenchConnection&) = delete;
    BenchConnection& operator=(const BenchConnection&) = delete;

    TIBDatabase Database{nullptr};
    TIBTransaction Transaction{nullptr};
    TIBQuery Query{nullptr};
};

} // namespace bench
