#pragma once

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <vector>

// What the benchmarks share: ranges, timing, fresh copies of a sample.
namespace bench {

struct Range {
    QDate first;
    QDate last;
};

double Median(std::vector<double> values);
double Seconds(const std::function<void()>& run);
double Elapsed(const QElapsedTimer& timer);

// Copies a database file that no connection holds open over `to`.
void CopyFresh(const QString& from, const QString& to);

// Whether a count went down, where there was anything to count.
bool Fewer(int after, int before);

} // namespace bench
