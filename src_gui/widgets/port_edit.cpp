/*
 * Edits and paints one text value in two forms: the line edit itself, and a text edit laid over it
 * once the value holds a line break. The line edit's text is the master copy, and the two
 * textChanged handlers carry changes across, each writing only where the texts differ. Keys,
 * presses, hovers and focus changes of the text edit come back to the same handlers that serve the
 * line edit. setMultiLine switches the form and raises _switching meanwhile, so that the focus
 * moving between the parts ends no edit. Colours follow three state flags through refreshStyle.
 */
#include "widgets/port_edit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

// Both flags are shared by the whole process, because the editor that loses the focus need not be
// the one whose tooltip opens.
bool PortEdit::_anyTooltipShowing = false;
bool PortEdit::_restoringFocus = false;

namespace
{
// Shorter values close the popup, unless Ctrl+E asks for it.
constexpr int kMinimumCompletionPrefix = 3;
constexpr int kCompleterGap = 20;
constexpr int kMinimumHeight = 26;
// The frame: a 2 px border with rounded corners, and 4 px more on the left and the right.
constexpr int kBorderWidth = 2;
constexpr double kCornerRadius = 2.0;
constexpr int kSidePadding = 4;
}  // namespace

// The editor of a value with line breaks. It lies over its PortEdit, inside the frame, and hands
// keys, focus and presses to it, so both parts behave as one editor.
class PortEdit::MultiLineEdit : public QTextEdit
{
public:
  // The owner is also the Qt parent, so positions map between the two and the frame around this
  // part stays the owner's.
  explicit MultiLineEdit(PortEdit* owner) : QTextEdit(owner), _owner(owner)
  {
    setFrameStyle(QFrame::NoFrame);
    setAcceptRichText(false);
    setWordWrapMode(QTextOption::NoWrap);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(TextMargin);
    // With this policy Qt leaves the request to the parent, so neither form opens a text menu of
    // its own.
    setContextMenuPolicy(Qt::NoContextMenu);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Each change goes to the owner at once, so that its text() and textChanged serve both forms.
    connect(this, &QTextEdit::textChanged, this, [this] {
      const QString value = toPlainText();
      if (_owner->text() != value)
      {
        _owner->setText(value);
      }
    });
  }

  // The way back from the owner's handleKey. It names the base class's handler, since
  // keyPressEvent here would send the key to the owner again without end.
  void passKeyOn(QKeyEvent* event) { QTextEdit::keyPressEvent(event); }

protected:
  void keyPressEvent(QKeyEvent* event) override { _owner->handleKey(event); }
  void mousePressEvent(QMouseEvent* event) override
  {
    _owner->reportPress(event);
    QTextEdit::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    // The event's position counts from the viewport, while reportHover compares it with the
    // owner's rect().
    _owner->reportHover(event, viewport()->mapTo(_owner, event->position().toPoint()));
    QTextEdit::mouseMoveEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override
  {
    _owner->onFocusIn();
    QTextEdit::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override
  {
    // False means that the focus is about to come back, so the text edit does not hear of the
    // loss.
    if (_owner->onFocusOut(event))
    {
      QTextEdit::focusOutEvent(event);
    }
  }

private:
  PortEdit* _owner;
};

PortEdit::PortEdit(QWidget* parent) : PortEdit(QString(), nullptr, parent) {}

// A null style becomes Plain() here and in setEmbeddedStyle, because refreshStyle uses _style
// without a check.
PortEdit::PortEdit(const QString& text, std::shared_ptr<const EmbeddedWidgetStyle> style, QWidget* parent)
  : QLineEdit(parent), _style(style != nullptr ? std::move(style) : EmbeddedWidgetStyle::Plain())
{
  setObjectName(QStringLiteral("embeddedPortLineEdit"));
  // A value is never cut short.
  setMaxLength(std::numeric_limits<int>::max());
  setFrame(false);
  // The multi-line part is placed by these same margins: in an editor of 100 by 26 it lies at (6,
  // 2) and measures 88 by 22.
  setTextMargins(kBorderWidth + kSidePadding, kBorderWidth, kBorderWidth + kSidePadding, kBorderWidth);
  setMinimumHeight(kMinimumHeight);
  setContextMenuPolicy(Qt::NoContextMenu);
  // Moves must arrive with no button held, since reportHover makes the enter event from them.
  setMouseTracking(true);
  refreshStyle();
  // Set once the editor is set up: each of those steps lays the text out again.
  setText(text);

  // Connected after the first setText, so the initial value does not run onTextChanged; the direct
  // call below picks its form.
  connect(this, &QLineEdit::textChanged, this, &PortEdit::onTextChanged);
  setMultiLine(text.contains(QLatin1Char('\n')));
}

PortEdit::~PortEdit()
{
  // Gone before this editor is half destroyed: the focus it may hold would be handed back here.
  delete _multi_line;
}

void PortEdit::setCompleter(QCompleter* completer)
{
  if (_completer != nullptr)
  {
    // Only the signals to this editor are cut. Without this, setting the same completer twice
    // would insert a choice twice.
    _completer->disconnect(this);
  }
  _completer = completer;
  if (_completer == nullptr)
  {
    return;
  }
  _completer->setWidget(this);
  _completer->setCompletionMode(QCompleter::PopupCompletion);
  _completer->setCaseSensitivity(Qt::CaseInsensitive);
  connect(_completer, qOverload<const QString&>(&QCompleter::activated), this, &PortEdit::insertCompletion);
}

QCompleter* PortEdit::completer() const
{
  return _completer;
}

void PortEdit::setEmbeddedStyle(std::shared_ptr<const EmbeddedWidgetStyle> style)
{
  _style = style != nullptr ? std::move(style) : EmbeddedWidgetStyle::Plain();
  refreshStyle();
}

bool PortEdit::isMultiLine() const
{
  // isVisibleTo asks only whether this part is shown within the editor. isVisible would be false
  // while the node widget itself is hidden, and the form would be misread.
  return _multi_line != nullptr && _multi_line->isVisibleTo(this);
}

QString PortEdit::trimmedText() const
{
  return text().trimmed();
}

QString PortEdit::singleLineText() const
{
  return trimmedText().remove(QLatin1Char('\n'));
}

QString PortEdit::interpretedText() const
{
  return interpretedValue(text(), _port_name);
}

// For the port "goal", " {=}\n" gives "{goal}"; with an empty port name it stays "{=}". Lines are
// joined with nothing between them, so "a\nb" gives "ab".
QString PortEdit::interpretedValue(const QString& value, const QString& portName)
{
  const QString single = value.trimmed().remove(QLatin1Char('\n'));
  if (single == QLatin1String("{=}") && !portName.isEmpty())
  {
    return QStringLiteral("{%1}").arg(portName);
  }
  return single;
}

// "{goal}" matches "{goal}", but "goal" does not match "goal", since only a braced value counts as
// a reference. An empty text matches nothing, so highlight() with one clears the mark.
bool PortEdit::highlights(const QString& interpreted, const QString& text)
{
  return !text.isEmpty() && interpreted.startsWith(QLatin1Char('{')) && interpreted.endsWith(QLatin1Char('}')) &&
         interpreted == text;
}

bool PortEdit::highlight(const QString& text)
{
  const bool highlighted = highlights(interpretedText(), text);
  const bool previous = std::exchange(_highlighted, highlighted);
  if (highlighted != previous)
  {
    refreshStyle();
  }
  return highlighted;
}

// The mark follows the texts and not the number of errors: an error set with an empty text leaves
// the editor unmarked.
void PortEdit::updateInvalidMark()
{
  _has_invalid_value = !errorsAsToolTipText().isEmpty();
  refreshStyle();
}

void PortEdit::setError(PortError kind, const QString& text)
{
  const auto found = _errors.find(kind);
  if (found != _errors.end() && found->second == text)
  {
    return;
  }
  _errors[kind] = text;
  // A tooltip on screen keeps the old texts until it closes; the next hover shows the new ones.
  _errorToolTip = nullptr;
  updateInvalidMark();
}

void PortEdit::resetError(PortError kind)
{
  if (_errors.erase(kind) == 0)
  {
    return;
  }
  updateInvalidMark();
}

// The map is ordered by kind, so a validation text comes before a type mismatch, with a blank line
// between them.
QString PortEdit::errorsAsToolTipText() const
{
  if (_errors.size() == 1)
  {
    return _errors.begin()->second;
  }
  QStringList texts;
  for (const auto& [kind, text] : _errors)
  {
    if (!text.isEmpty())
    {
      texts << text;
    }
  }
  return texts.join(QStringLiteral("\n\n"));
}

// Writing the isSelected, highlighted or hasInvalidValue property only sets its field; the colours
// change with the next call here. Equal colours return early and spare a palette change.
void PortEdit::refreshStyle()
{
  const PortEditColors colors = _style->portEdit(_has_invalid_value, _is_selected, _highlighted);
  if (colors == _colors)
  {
    return;
  }
  _colors = colors;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Text, colors.text);
  QColor placeholder = colors.text;
  // Half the text's opacity, rounded up: 255 becomes 128.
  placeholder.setAlpha((placeholder.alpha() + 1) / 2);
  palette.setColor(QPalette::PlaceholderText, placeholder);
  // The frame is painted here; the editors draw only their text over it.
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
  if (_multi_line != nullptr)
  {
    _multi_line->setPalette(palette);
  }
  update();
}

QSize PortEdit::sizeHint() const
{
  const QSize hint = QLineEdit::sizeHint();
  // QWIDGETSIZE_MAX stands for no limit set; taken as a height it would ask for millions of
  // pixels.
  return {hint.width(), maximumHeight() < QWIDGETSIZE_MAX ? maximumHeight() : hint.height()};
}

void PortEdit::insertCompletion(const QString& completion)
{
  // The completer serves several editors, so only the one it is bound to now may insert the
  // choice.
  if (_completer == nullptr || _completer->widget() != this)
  {
    return;
  }
  // Only the missing tail is added, at the end of the value: prefix "nav" and completion
  // "navigate" give 8 - 3 = 5, so "igate" is inserted. Matching ignores case, and what was typed
  // keeps its own: "NAV" becomes "NAVigate".
  const qsizetype extra = completion.length() - _completer->completionPrefix().length();
  if (extra <= 0)
  {
    return;
  }
  if (isMultiLine())
  {
    QTextCursor cursor = _multi_line->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(completion.right(extra));
    _multi_line->setTextCursor(cursor);
    return;
  }
  end(false);
  insert(completion.right(extra));
}

void PortEdit::reportPress(QMouseEvent* event)
{
  emit selectNodeRequested(event->modifiers().testFlag(Qt::ControlModifier));
  emit highlightPortsRequested(interpretedText());
}

void PortEdit::mousePressEvent(QMouseEvent* event)
{
  reportPress(event);
  QLineEdit::mousePressEvent(event);
}

void PortEdit::reportHover(QMouseEvent* event, QPoint position)
{
  // Inside a graphics proxy the editor gets moves but no enter event of its own.
  if (rect().contains(position) && !testAttribute(Qt::WA_UnderMouse))
  {
    // Sent through the application, which sets WA_UnderMouse while delivering it, so further moves
    // inside the editor do not send another.
    QEnterEvent enter(QPointF(position), event->scenePosition(), event->globalPosition(),
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(this, &enter);
  }
}

void PortEdit::mouseMoveEvent(QMouseEvent* event)
{
  reportHover(event, event->position().toPoint());
  QLineEdit::mouseMoveEvent(event);
}

void PortEdit::passKeyOn(QKeyEvent* event)
{
  if (isMultiLine())
  {
    _multi_line->passKeyOn(event);
  }
  else
  {
    QLineEdit::keyPressEvent(event);
  }
}

void PortEdit::insertLineBreak(QKeyEvent* event)
{
  if (isMultiLine())
  {
    // The text edit puts in a line separator for Shift+Return, which toPlainText() gives back as
    // '\n'.
    passKeyOn(event);
    return;
  }
  // Read before setText, which drops the selection and moves the cursor. With "bc" selected in
  // "abcd" the position is 1, the value becomes "a\nd" and the cursor goes to 2.
  const int position = hasSelectedText() ? selectionStart() : cursorPosition();
  QString value = text();
  value.replace(position, selectedText().length(), QStringLiteral("\n"));
  // The line break makes the editor multi-line.
  setText(value);
  setEditorCursor(position + 1);
}

QRect PortEdit::editorCursorRect() const
{
  if (isMultiLine())
  {
    const QRect rect = _multi_line->cursorRect();
    // The text edit's cursor rectangle counts from its viewport; mapped, both forms answer in this
    // editor's coordinates.
    return {_multi_line->viewport()->mapTo(this, rect.topLeft()), rect.size()};
  }
  return cursorRect();
}

void PortEdit::setEditorCursor(int position)
{
  if (isMultiLine())
  {
    QTextCursor cursor = _multi_line->textCursor();
    // characterCount() includes the closing paragraph mark: "ab" counts 3, and its last valid
    // position is 2.
    cursor.setPosition(std::min(position, _multi_line->document()->characterCount() - 1));
    _multi_line->setTextCursor(cursor);
  }
  else
  {
    setCursorPosition(position);
  }
}

void PortEdit::finishEditOnReturn()
{
  int position = 0;
  if (isMultiLine())
  {
    QTextCursor cursor = _multi_line->textCursor();
    cursor.clearSelection();
    _multi_line->setTextCursor(cursor);
    position = cursor.position();
  }
  else
  {
    position = cursorPosition();
    deselect();
  }
  // The cursor goes where it belongs once the value is trimmed: in "  ab cd" with the cursor at 4,
  // the part before it trims to "ab", so it goes to 2. The text is taken before editingFinished,
  // whose handlers may change it.
  const QString before_cursor = text().left(position);
  emit editingFinished();
  setEditorCursor(static_cast<int>(before_cursor.trimmed().length()));
}

void PortEdit::keyPressEvent(QKeyEvent* event)
{
  handleKey(event);
}

void PortEdit::handleKey(QKeyEvent* event)
{
  const int key = event->key();
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool popup_visible = _completer != nullptr && _completer->popup()->isVisible();
  const bool is_return = key == Qt::Key_Return || key == Qt::Key_Enter;

  // Tested before the popup's keys, so a line break can be put in while the list is open. Shift
  // with the keypad's Enter does not count and is handled like Enter alone.
  if (key == Qt::Key_Return && modifiers.testFlag(Qt::ShiftModifier))
  {
    insertLineBreak(event);
    return;
  }
  // The completer's popup offers its keys to the editor first; an ignored one is left to the
  // completer, which takes the choice or closes the list.
  if (popup_visible && (is_return || key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab))
  {
    event->ignore();
    return;
  }
  if (is_return)
  {
    finishEditOnReturn();
    event->ignore();
    return;
  }

  if (_completer == nullptr)
  {
    // A receiver may call setCompleter before the signal returns, so _completer is tested again
    // afterwards.
    emit completerNeeded();
  }
  const bool is_shortcut = modifiers.testFlag(Qt::ControlModifier) && key == Qt::Key_E;
  if (_completer == nullptr || !is_shortcut)
  {
    // The key is handled first, so that updateCompletion sees the value with the new character in
    // it.
    passKeyOn(event);
  }
  if (_completer == nullptr)
  {
    return;
  }
  updateCompletion(event, is_shortcut);
}

void PortEdit::updateCompletion(QKeyEvent* event, bool isShortcut)
{
  QAbstractItemView* popup = _completer->popup();
  // Without the keypad flag removed, a digit from the keypad would count as a key combination and
  // close the popup.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  // A modified key without text, such as Shift alone, leaves the popup as it is. A capital typed
  // with Shift goes on to the completion, while a key with text under Ctrl or Alt alone closes the
  // list, except for the shortcut.
  if (modifiers != Qt::NoModifier)
  {
    if (event->text().isEmpty() && !isShortcut)
    {
      return;
    }
    if (!modifiers.testFlag(Qt::ShiftModifier) && !isShortcut)
    {
      popup->hide();
      return;
    }
  }

  const QString prefix = singleLineText();
  if (!isShortcut && (event->text().isEmpty() || prefix.length() < kMinimumCompletionPrefix))
  {
    popup->hide();
    return;
  }
  if (!isEnabled())
  {
    popup->hide();
    return;
  }

  // The whole value is the prefix. The list returns to its first row only when the prefix changes,
  // so repeating Ctrl+E keeps the current row.
  if (prefix != _completer->completionPrefix())
  {
    _completer->setCompletionPrefix(prefix);
    popup->setCurrentIndex(_completer->completionModel()->index(0, 0));
  }
  const QRect cursor_rect = editorCursorRect();
  // In this editor's coordinates: a cursor ending at x = 50 puts the left edge at 70. The scroll
  // bar's width is added so that it does not cover the entries.
  const QRect rect(cursor_rect.right() + kCompleterGap, cursor_rect.top(),
                   popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width(),
                   cursor_rect.height());
  emit showCompleter(rect);
  // Typing goes on in the editor while the list is open; in the multi-line form the focus proxy
  // leads this to the text edit.
  setFocus(Qt::OtherFocusReason);
}

void PortEdit::onFocusIn()
{
  if (_completer == nullptr)
  {
    emit completerNeeded();
  }
  if (_completer != nullptr)
  {
    // Binds the shared completer to the editor now in use, which insertCompletion checks for.
    _completer->setWidget(this);
  }
  if (!isReadOnly())
  {
    _is_selected = true;
    refreshStyle();
  }
}

void PortEdit::focusInEvent(QFocusEvent* event)
{
  if (!_switching)
  {
    onFocusIn();
  }
  QLineEdit::focusInEvent(event);
}

bool PortEdit::onFocusOut(QFocusEvent* event)
{
  // The base class still hears of this loss, but no signal is sent and the form is not touched a
  // second time.
  if (_switching)
  {
    return true;
  }
  if (event->reason() == Qt::ActiveWindowFocusReason && (_anyTooltipShowing || _restoringFocus))
  {
    // The tooltip window took the activation: take the focus back instead of ending the edit.
    _restoringFocus = true;
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    // Cleared even when the editor is gone before the next turn.
    QTimer::singleShot(0, [] { _restoringFocus = false; });
    return false;
  }
  _is_selected = false;
  refreshStyle();
  emit highlightPortsRequested(QString());
  emit editingFinished();
  // Asked after editingFinished, whose handlers may have changed the value. An editor whose last
  // line break was deleted during the edit becomes one-line again here.
  if (!text().contains(QLatin1Char('\n')))
  {
    setMultiLine(false);
  }
  return true;
}

void PortEdit::focusOutEvent(QFocusEvent* event)
{
  if (onFocusOut(event))
  {
    // The line edit would report the end of the edit once more.
    const QSignalBlocker blocker(this);
    QLineEdit::focusOutEvent(event);
  }
}

void PortEdit::enterEvent(QEnterEvent* event)
{
  QLineEdit::enterEvent(event);
  const QString text = errorsAsToolTipText();
  if (text.isEmpty() || _errorToolTip != nullptr)
  {
    return;
  }
  // Raised before the tooltip is shown, as its window may take the activation right then. The zero
  // timer lowers it in the next turn of the event loop, so a later change of window ends the edit
  // as usual.
  _anyTooltipShowing = true;
  _errorToolTip = PortEditErrorToolTip::create(text, this, window());
  _errorToolTip->show();
  QTimer::singleShot(0, [] { _anyTooltipShowing = false; });
}

void PortEdit::paintEvent(QPaintEvent* event)
{
  {
    // The block ends this painter before the line edit opens its own, since a widget takes only
    // one active painter at a time.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_colors.border, kBorderWidth));
    painter.setBrush(_colors.background);
    // A pen is centred on its outline, so half its width, 2 / 2 = 1 px, keeps the whole border
    // inside the widget.
    const double inset = kBorderWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
  }
  // The line edit still holds the value and would draw it beneath the transparent text edit.
  if (!isMultiLine())
  {
    QLineEdit::paintEvent(event);
  }
}

void PortEdit::resizeEvent(QResizeEvent* event)
{
  QLineEdit::resizeEvent(event);
  if (_multi_line != nullptr)
  {
    _multi_line->setGeometry(rect().marginsRemoved(textMargins()));
  }
}

void PortEdit::changeEvent(QEvent* event)
{
  QLineEdit::changeEvent(event);
  // setReadOnly is not virtual, so this event is how the multi-line part learns of the change.
  if (event->type() == QEvent::ReadOnlyChange && _multi_line != nullptr)
  {
    _multi_line->setReadOnly(isReadOnly());
  }
}

void PortEdit::onTextChanged(const QString& text)
{
  if (hasFocus())
  {
    emit highlightPortsRequested(interpretedText());
  }
  const bool multi_line = text.contains(QLatin1Char('\n'));
  // An edit in progress keeps its form; it changes when the edit ends.
  if (multi_line || !hasFocus())
  {
    setMultiLine(multi_line);
  }
  // The texts differ when the value was set from outside. Text typed in the multi-line part is
  // already equal, and setting it again would move the cursor to the start and drop the undo
  // history.
  if (isMultiLine() && _multi_line->toPlainText() != text)
  {
    const QSignalBlocker blocker(_multi_line);
    _multi_line->setPlainText(text);
  }
}

void PortEdit::setMultiLine(bool multiLine)
{
  if (multiLine == isMultiLine())
  {
    return;
  }
  // hasFocus() follows the focus proxy, so it is also true while the text edit has the focus. It
  // must be read before the proxy changes or the part is hidden.
  const bool focused = hasFocus();
  // Stays raised until the function returns, so it also covers the focus events of the setFocus
  // below.
  const QScopedValueRollback switching(_switching, true);
  if (multiLine)
  {
    if (_multi_line == nullptr)
    {
      _multi_line = new MultiLineEdit(this);
      _multi_line->setPalette(palette());
    }
    _multi_line->setReadOnly(isReadOnly());
    _multi_line->setGeometry(rect().marginsRemoved(textMargins()));
    {
      const QSignalBlocker blocker(_multi_line);
      _multi_line->setPlainText(text());
    }
    // As in the one-line field, typing goes on at the end.
    _multi_line->moveCursor(QTextCursor::End);
    _multi_line->show();
    // From here setFocus and hasFocus on this editor mean the text edit, so callers need not know
    // the form.
    setFocusProxy(_multi_line);
  }
  else
  {
    setFocusProxy(nullptr);
    _multi_line->hide();
  }
  if (focused)
  {
    setFocus(Qt::OtherFocusReason);
  }
  update();
}
