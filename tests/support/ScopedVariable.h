#pragma once

#include <QByteArray>
#include <QtGlobal>

// An environment variable set, or unset for nullptr, while it lives; what was there before comes
// back as it goes.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value)
        : name(name), had(qEnvironmentVariableIsSet(name)), saved(qgetenv(name)) {
        Set(value);
    }
    ~ScopedVariable() { Set(had ? saved.constData() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value) const {
        if (value == nullptr)
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    const char* name;
    bool had;
    QByteArray saved;
};
