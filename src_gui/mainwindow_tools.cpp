// The window's search bar and preferences.
#include "mainwindow.h"

#include <QDialog>
#include <QLayout>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ui_mainwindow.h"
#include "utils/delayed_signal_proxy.h"
#include "utils/modal_dialog.h"
#include "view_controller.h"
#include "widgets/node_search_widget.h"
#include "widgets/preference_dialog.h"

void MainWindow::activateSearch()
{
  if (_active_search_widget)
  {
    _active_search_widget->activate();
    return;
  }
  _active_search_widget = new NodeSearchWidget(nullptr);
  ui->footerWidget->layout()->addWidget(_active_search_widget);
  connect(_active_search_widget, &NodeSearchWidget::searchRequested, _view_controller,
          [this](const QString& text, SearchData::Type type) {
            const auto results = _view_controller->searchNodes(SearchData{type, text.toStdString()});
            if (_active_search_widget)
            {
              _active_search_widget->setResults(results->nodes.size(),
                                                static_cast<std::size_t>(results->currentIndex + 1));
            }
          });
  connect(_active_search_widget, &NodeSearchWidget::navigateNextResult, _view_controller, [this](bool inverse) {
    const std::int64_t index = _view_controller->nextResults(inverse);
    if (_active_search_widget)
    {
      _active_search_widget->setIndex(static_cast<std::size_t>(index + 1));
    }
  });
  // Queued: the bar asks from inside its own key and click handlers.
  connect(_active_search_widget, &NodeSearchWidget::closeRequested, this, &MainWindow::closeSearch,
          Qt::QueuedConnection);
}

void MainWindow::closeSearch()
{
  // Forgotten first: the bar's last, empty search clears the canvases' marks, and its result
  // must not go back to the bar being destroyed.
  delete std::exchange(_active_search_widget, nullptr).data();
}

void MainWindow::openPreferenceDialog(int tab)
{
  // A child of the window, whose style sheet it takes.
  PreferenceDialog dialog(this);
  dialog.setTab(tab);
  vantu::DelayedSignalProxy preview(nullptr, 20);
  connect(&dialog, &PreferenceDialog::themeChanged, &preview, &vantu::DelayedSignalProxy::triggerSignal);
  connect(&preview, &vantu::DelayedSignalProxy::delayedSignal, _view_controller,
          [this] { _view_controller->updateStyle(true); });
  bool previewed = false;
  connect(&dialog, &PreferenceDialog::themeChanged, this, [&previewed] { previewed = true; });
  if (RunModalDialog(dialog) == QDialog::Accepted)
  {
    _view_controller->updateStyle(true);
    emit _view_controller->settingsUpdated();
    onSettingsUpdated();
  }
  else if (previewed)
  {
    // Cancel stored the theme found at opening; its preview would go with the proxy.
    _view_controller->updateStyle(true);
  }
}
