#pragma once
// Memory for pugixml's node pages. Internal to Xml.cpp.

namespace veritan {

// Routes pugixml's page allocations into 2 MiB-aligned regions marked for transparent huge pages.
// A 20,000-record management file needs tens of megabytes of nodes; faulting them in 4 KiB at a
// time cost several times the parse itself. Idempotent; on systems without the facility nothing
// changes. Blocks that pugixml obtained before the call are still freed correctly.
void installXmlMemory();

} // namespace veritan
