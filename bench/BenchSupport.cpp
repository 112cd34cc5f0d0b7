/*
 * Small helpers for timing runs, copying sample files and comparing counts.
 */
#include "bench/BenchSupport.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace bench {

// Needs at least one value. An even count gives the upper middle one: 3 for 1, 2, 3, 4.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Seconds(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return Elapsed(timer);
}

double Elapsed(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void CopyFresh(const QString& from, const QString& to) {
    // QFile::copy does not overwrite, so an old target has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}

bool Fewer(int after, int before) {
    return before == 0 || after < before;
}

} // namespace bench
