#pragma once

#include <QJsonObject>

#include "marionex_commands/command_table.h"

class MainWindow;
class ViewController;

namespace vantu2
{

// The commands that describe, edit and arrange the current canvas.
CommandTable canvasCommands(MainWindow& window);

// Each command works on the view controller's current canvas and answers its result, or
// {"error": {"message": text}}.
QJsonObject getGraphStructure(const ViewController& views, const QJsonObject& params);
QJsonObject getNodeDetails(const ViewController& views, const QJsonObject& params);
QJsonObject getConnectionEndpoints(const ViewController& views, const QJsonObject& params);
QJsonObject getSelection(const ViewController& views, const QJsonObject& params);
QJsonObject getUndoStack(const ViewController& views, const QJsonObject& params);
QJsonObject autoArrange(const ViewController& views, const QJsonObject& params);

}  // namespace vantu2
