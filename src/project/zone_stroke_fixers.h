// Small statements over the zones and their strokes: each constructor does
// the whole work inside one change of the project it is given.
#pragma once

#include <cstdint>

namespace Project {
class CProject;
}

// Walks all zones; changes nothing.
class CValidateZones {
public:
    explicit CValidateZones(Project::CProject* project);
    uint8_t GetResult() const { return 0; }
};

// In every zone: keeps only the first enabled stroke enabled; with value 1 a
// zone without an enabled stroke gets its first stroke enabled.
class CFixAllZoneStrokes {
public:
    CFixAllZoneStrokes(Project::CProject* project, int value);
};

// The same rule for the one zone with the id.
class CFixZoneStrokes {
public:
    CFixZoneStrokes(Project::CProject* project, int zoneId, int value);
};

// Makes the stroke the only enabled stroke of the zone.
class CSelectZoneStroke {
public:
    CSelectZoneStroke(Project::CProject* project, int zoneId, int strokeId);
};
