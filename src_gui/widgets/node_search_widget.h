#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>

#include "definitions.h"

namespace Ui
{
class NodeSearchWidget;
}

// The search strip under the canvases: it searches nothing itself, it reports what the user
// typed and asked for, and shows the hit count and position it is told.
class NodeSearchWidget : public QWidget
{
  Q_OBJECT

public:
  explicit NodeSearchWidget(QWidget* parent);
  // Empties the text first, so that a bar that held text asks for one last, empty search.
  ~NodeSearchWidget() override;

  void setResults(std::size_t count, std::size_t index);
  // `index` one-based: "3/7" is the third of seven hits.
  void setIndex(std::size_t index);
  void activate();

signals:
  void searchRequested(const QString& text, SearchData::Type type);
  void navigateNextResult(bool inverse = false);
  void closeRequested();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void updateSearch();
  void navigate(bool reverse);
  // A short text leaves the spare room to the results, a long one lets the filter grow.
  void updateSize();

  Ui::NodeSearchWidget* ui;
  std::size_t _found_count = 0;
};
