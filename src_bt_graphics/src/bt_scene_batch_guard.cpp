/*
 * Brackets a batch of scene changes: the outermost guard drops selection and focus, a guard
 * announcing enough changes switches the item index off, and the last one to leave settles the
 * deferred endpoints and restores the index.
 */
#include "bt_graphics/bt_scene_batch_guard.h"

#include "bt_graphics/bt_graphics_scene.h"

#include <utility>

namespace BtGraphics
{

BtSceneBatchGuard::BtSceneBatchGuard(BtGraphicsScene* scene, std::size_t changes)
  : _scene(scene)
{
  if (!_scene)
  {
    return;
  }
  if (_scene->_batchGuardDepth == 0)
  {
    _scene->clearSelection();
    _scene->setFocusItem(nullptr);
  }
  // Any nested guard may switch it: with 100 nodes, 25 announced changes are enough.
  if (!_scene->_indexSwitchedOff && changes >= static_cast<std::size_t>(_scene->_nodesById.size()) / 4)
  {
    _scene->_savedIndexMethod = _scene->itemIndexMethod();
    _scene->switchItemIndex(QGraphicsScene::NoIndex);
    _scene->_indexSwitchedOff = true;
  }
  ++_scene->_batchGuardDepth;
}

BtSceneBatchGuard::~BtSceneBatchGuard()
{
  if (!_scene)
  {
    return;
  }
  if (--_scene->_batchGuardDepth == 0)
  {
    // Before the index returns, which then takes each edge once where it ends up.
    _scene->updateDeferredEndpoints();
    if (std::exchange(_scene->_indexSwitchedOff, false))
    {
      _scene->switchItemIndex(_scene->_savedIndexMethod);
    }
  }
}

} // namespace BtGraphics
