#pragma once

#include "forms/Unit1.h"

#include <QString>
#include <functional>

// «Удалить» clicked on the window as a clerk clicks it: «Да» to its question as soon as it
// shows, then «OK» to the box that tells what went. Throws std::runtime_error when no question
// comes or the box tells no deletion.
struct WindowDeletion {
    // From the click to the question, and from «Да» to the box: the deletion, the counts after
    // it and the collection of what it left.
    double toQuestion = 0;
    double fromYes = 0;
    QString report;

    // `atYes` runs as the question shows, just before «Да».
    static WindowDeletion Run(TForm1& form, const std::function<void()>& atYes = {});
};
