#pragma once

#include <QPointer>

namespace BtGraphics
{

class BtGraphicsScene;

// Scope guard around mass changes of a scene: while the outermost guard lives the scene has no
// item index, no selection and no focus item. Guards nest; a scene deleted meanwhile is fine.
class BtSceneBatchGuard
{
public:
  explicit BtSceneBatchGuard(BtGraphicsScene* scene);
  ~BtSceneBatchGuard();

  BtSceneBatchGuard(const BtSceneBatchGuard&) = delete;
  BtSceneBatchGuard& operator=(const BtSceneBatchGuard&) = delete;

private:
  QPointer<BtGraphicsScene> _scene;
};

} // namespace BtGraphics
