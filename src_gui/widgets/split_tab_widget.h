#pragma once

#include <QByteArray>
#include <QTabWidget>

#include "definitions.h"
#include "widgets/drop_zone.h"

class QDropEvent;
class QMimeData;

// One tab widget of the split tab area. Tabs can be dragged to another position, to the other
// tab widget or onto a split zone; trees dragged from the program's lists open here. It only
// reports what the user did; the split area acts on it.
class SplitTabWidget : public QTabWidget
{
  Q_OBJECT
  Q_PROPERTY(bool move_internal_tabs_ondemand READ move_internal_tabs_ondemand WRITE
                 setMove_internal_tabs_ondemand NOTIFY move_internal_tabs_ondemandChanged)
  Q_PROPERTY(bool accept_split READ acceptSplit WRITE setAcceptSplit NOTIFY acceptSplitChanged)

public:
  // A tree to show: a data stream of two string variants, file path then tree name.
  static constexpr const char* TreeIdMimeType = "vantu/TreeID";
  // A dragged tab: its index as decimal ASCII digits. Only meaningful within one run.
  static constexpr const char* TabIndexMimeType = "vantu/tab_index";

  explicit SplitTabWidget(QWidget* parent = nullptr);

  static QByteArray encodeTreeId(const TreeID& treeId);
  static TreeID decodeTreeId(const QByteArray& data);
  // Anything that is not a 32-bit decimal number reads as 0.
  static int decodeTabIndex(const QByteArray& data);

  bool move_internal_tabs_ondemand() const { return _move_internal_tabs_ondemand; }
  void setMove_internal_tabs_ondemand(bool enabled);
  bool acceptSplit() const { return _accept_split; }
  void setAcceptSplit(bool accept);

  // The zone the current drag would land on (None outside a tab drag).
  DropZone dropZone() const;

signals:
  void splitRequested(int mode, int tab);
  void mergeRequested();
  void moveTabRequested(SplitTabWidget* source, int sourceIndex, int index);
  void treeShowRequested(SplitTabWidget* self, TreeID treeID);
  void move_internal_tabs_ondemandChanged();
  void acceptSplitChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void tabRemoved(int index) override;

  // The object that started the drag: null for a drag from another process, whose data this
  // program cannot trust.
  virtual QObject* dragSource(const QDropEvent* event) const;

private:
  // The tab widget whose tab bar started the drag, or null.
  SplitTabWidget* sourceTabWidget(const QDropEvent* event) const;
  void clearDropFlags();
  void updateOverlay();

  bool dropR = false;
  bool dropL = false;
  bool dropT = false;
  int indexT = -1;
  QWidget* _translucent_overlay = nullptr;
  bool _move_internal_tabs_ondemand = false;
  bool _accept_split = true;
  bool _dragging = false;
};
