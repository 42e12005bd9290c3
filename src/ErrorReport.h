#pragma once

#include "Shell.h"

#include <exception>

// Runs an event handler. A failure it does not catch itself ends the handler and goes to the
// application's general error report, a message with the error's text: an exception must never
// leave a handler into Qt's event delivery.
template <typename Handler>
void runHandler(Shell &shell, QWidget *window, Handler &&handler) noexcept
{
    try {
        handler();
    } catch (const std::exception &error) {
        shell.reportError(window, QString::fromUtf8(error.what()));
    } catch (...) {
        shell.reportError(window, QStringLiteral("Ismeretlen hiba."));
    }
}
