/*
 * Shows the wait cursor for as long as a TWaitCursor object lives.
 */
#include "app/WaitCursor.h"

#include <QApplication>
#include <QCursor>

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }
