#pragma once

// The busy pointer while the data is worked on.

#include <QGuiApplication>

// Shows the busy pointer for as long as the object lives, also when the work fails.
class BusyPointer
{
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};
