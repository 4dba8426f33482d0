#pragma once

#include <QPointer>

#include <cstddef>
#include <limits>

namespace BtGraphics
{

class BtGraphicsScene;

// Scope guard around mass changes of a scene: while the outermost guard lives the scene has no
// selection and no focus item, and no item index when the batch changes a good part of the
// scene. Guards nest; a scene deleted meanwhile is fine.
class BtSceneBatchGuard
{
public:
  static constexpr std::size_t UnknownChanges = std::numeric_limits<std::size_t>::max();

  // `changes`: about how many items the batch adds, removes or moves. The index goes off for a
  // batch of about a quarter of the scene's nodes or more: rebuilding it afterwards costs the
  // whole scene, keeping it costs each change.
  explicit BtSceneBatchGuard(BtGraphicsScene* scene, std::size_t changes = UnknownChanges);
  ~BtSceneBatchGuard();

  BtSceneBatchGuard(const BtSceneBatchGuard&) = delete;
  BtSceneBatchGuard& operator=(const BtSceneBatchGuard&) = delete;

private:
  QPointer<BtGraphicsScene> _scene;
};

} // namespace BtGraphics
