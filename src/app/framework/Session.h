#pragma once
// What is known about the deliverable being inspected beyond the entity tree: its deliverable information
// (data root, organisation, applied standards, photo media, merged flag) and its management-information
// structures. They live and die with the inspection data: discarding one discards the other.

namespace veritan {

struct TDataInfo;
class TInfoManager;

// The current deliverable's information, created on first use.
TDataInfo& SessionDataInfo();
// The current deliverable's loaded structures, created on first use.
TInfoManager& SessionInfoManager();
// Frees the inspection data (tree and history) and both of the above; the next use starts empty.
void DiscardSession();

} // namespace veritan
