#pragma once

#include <QString>
#include <QStringList>

// A list of text lines, such as a connection's parameters ("name=value") or a statement.
class TStrings {
public:
    void Clear() { lines.clear(); }
    void Add(const QString& line) { lines.append(line); }
    int Count() const { return static_cast<int>(lines.size()); }
    const QString& operator[](int index) const { return lines.at(index); }

    // Lines joined by line feeds, as a statement is sent.
    QString Text() const { return lines.join(QLatin1Char('\n')); }

    // The value of the first "name=value" line whose name matches without regard to case;
    // empty when there is none.
    QString Values(const QString& name) const;

private:
    QStringList lines;
};
