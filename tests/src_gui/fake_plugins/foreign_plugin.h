#pragma once

#include <QObject>

// A Qt plug-in of another program: it must never be loaded, so loading it leaves a mark.
class ForeignPlugin : public QObject
{
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "com.example.SomethingElse")
};
