#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// The two fields behind a transitions filter text: words every name must have and words
// none may have. Used inside the transitions panel's options pop-up.
class FilterOptionsWidget : public QWidget
{
  Q_OBJECT

public:
  explicit FilterOptionsWidget(QWidget* parent = nullptr);

  void setCurrentFilter(const QString& filter);
  // The include words, then " -word" for each exclude word.
  QString getCurrentFilter() const;

signals:
  void accepted();
  void rejected();

private:
  QLineEdit* filterInLineEdit;
  QLineEdit* filterOutLineEdit;
};
