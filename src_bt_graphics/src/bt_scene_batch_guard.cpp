#include "bt_graphics/bt_scene_batch_guard.h"

#include "bt_graphics/bt_graphics_scene.h"

namespace BtGraphics
{

BtSceneBatchGuard::BtSceneBatchGuard(BtGraphicsScene* scene)
  : _scene(scene)
{
  if (!_scene)
  {
    return;
  }
  if (_scene->_batchGuardDepth == 0)
  {
    _scene->_savedIndexMethod = _scene->itemIndexMethod();
    _scene->clearSelection();
    _scene->setFocusItem(nullptr);
    _scene->setItemIndexMethod(QGraphicsScene::NoIndex);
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
    _scene->setItemIndexMethod(_scene->_savedIndexMethod);
  }
}

} // namespace BtGraphics
