#pragma once

#include <QString>
#include <exception>

// Root of the library's exception family: every failure the program reports carries its
// message here, as text for the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8(Message.toUtf8()) {}

    const char* what() const noexcept override { return utf8.constData(); }

    QString Message;

private:
    QByteArray utf8;
};
