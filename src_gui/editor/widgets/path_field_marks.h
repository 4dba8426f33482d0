#pragma once

class QWidget;

// Sets a path field's "warning" and "error" properties and re-polishes it, so that its style
// sheet colours the text after them.
void SetPathFieldMarks(QWidget* field, bool warning, bool error);
