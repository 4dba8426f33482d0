#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <vantu2/basic_types.h>
#include <vantu2/log_info.h>

class DataController;

// The rows of every list of node transitions (the monitor's live log, the log replay): one row
// per transition in the order added, times relative to the first row, and a name per uid fixed
// by the uid's first row. It also finds which rows fall inside a time window.
// The rows are its own, or a log's shared with it, which then costs one byte per row.
// No lock: one thread at a time. A bulk fill (`live` false, or a log's rows) may run on a worker
// thread before any view is attached.
class TransitionsModel : public QAbstractTableModel
{
  Q_OBJECT

public:
  struct FullRow
  {
    Microseconds timestamp{0};
    uint16_t uid = 0;
    // The name column 1 shows now; owned by the model.
    const QString* name = nullptr;
    BT::NodeStatus status = BT::NodeStatus::IDLE;
  };

  enum Column
  {
    TimeColumn = 0,
    NameColumn = 1,
    PrevColumn = 2,
    StatusColumn = 3,
  };

  // Column 0: the timestamp (Microseconds); 1: the short name; 2 and 3: the status as int.
  static constexpr int RawRole = Qt::UserRole + 1;

  // Without a controller, full names are the given names.
  explicit TransitionsModel(DataController* controller, QObject* parent = nullptr);
  ~TransitionsModel() override;

  void reserveMemory(std::size_t size);
  // Fixes the names of `uid` before its first row, as that row would: `nodeName` as the short
  // name, the full name looked up now. A bulk fill on a worker thread then needs no lookups.
  void setNodeName(uint16_t uid, const QString& nodeName);
  struct NewTransition
  {
    Microseconds timestamp{0};
    uint16_t uid = 0;
    QString nodeName;
    BT::NodeStatus status = BT::NodeStatus::IDLE;
    BT::NodeStatus prevStatus = BT::NodeStatus::IDLE;
  };

  // The rows become `rows`, a log's, which must not change while the model shows them; the
  // status before each is its node's previous row's (IDLE before the first). Every uid needs its
  // names from `setNodeName` first. No change notices.
  void setLogRows(std::shared_ptr<const std::vector<vantu::LogTransition>> rows);
  // `live`: views are attached and are told of the new row.
  void addTransition(Microseconds timestamp, int uid, const QString& nodeName, BT::NodeStatus status,
                     BT::NodeStatus statusPrev, bool live);
  // As `addTransition` live, each row in turn, but the views are told once for them all.
  void addLiveTransitions(const std::vector<NewTransition>& rows);
  // The rows only: names, window and cut range stay.
  void clear();
  void setShowFullname(bool show);
  bool showFullname() const { return _show_fullname; }
  // False when the window is unchanged; otherwise whether the cut range moved.
  bool setTimeRange(Microseconds start, Microseconds duration);
  // Positions in timestamp order (row numbers when the rows were added in order) of the rows
  // inside the window: [first, second). Rows added later do not move it.
  std::pair<int, int> cutRange() const;
  bool isInCutRange(int row) const;

  FullRow getFullRow(int row) const;
  Microseconds timestamp(int row) const;
  BT::NodeStatus status(int row) const;
  uint16_t uid(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  const std::vector<vantu::LogTransition>& rows() const { return _log_rows ? *_log_rows : _own_rows; }
  QString fullName(uint16_t uid, const QString& nodeName) const;
  const QString& shownName(uint16_t uid) const;
  // Whole milliseconds from the first row, truncated toward zero.
  std::int64_t millisecondsFromFirst(Microseconds timestamp) const;
  Microseconds sortedTimestamp(std::size_t position) const;
  void buildSortedIndex();
  void computeCutRange();

  QHash<uint16_t, QString> _node_names;
  QHash<uint16_t, QString> _node_full_names;
  std::vector<vantu::LogTransition> _own_rows;
  std::shared_ptr<const std::vector<vantu::LogTransition>> _log_rows;
  // The status before each row, one byte each as the rows may be millions.
  std::vector<std::uint8_t> _prev_statuses;
  bool _show_fullname = false;
  DataController* _data_controller;
  int _start_index = 0;
  int _end_index = 0;
  Microseconds _start_time{0};
  Microseconds _duration{0};
  // Set once a row is older than the one before it; the window is then searched through a
  // sorted index (row numbers by timestamp) and the rank of each row in it.
  bool _out_of_order = false;
  std::vector<int> _sorted_rows;
  std::vector<int> _rank;
};
