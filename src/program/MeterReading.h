#pragma once
// Where a meter stands after a period, when the meter rolled over or was replaced within it.
// Header-only and free of the data layer: the program's lines and the transaction manager that
// approves them compute the same value.
//
//   MeterChange c{MeterEvent::Rollover, 100000};          // a five-digit meter
//   MeterAfter(99900, 250, c)    -> 150
//   MeterChange r{MeterEvent::Replacement, 0, 1020, 5};   // old meter read 1020, new one starts at 5
//   MeterAfter(1000, 60, r)      -> 45                    // 20 on the old meter, 40 on the new one
//
// The stored code of the change (EQTTL.TL028): "" none, "1" rollover, "2" replacement.

#include <cmath>
#include <optional>
#include <string>

namespace tv {

enum class MeterEvent { None, Rollover, Replacement };

struct MeterChange {
    MeterEvent event = MeterEvent::None;
    double range = 0;     // rollover: the reading at which the meter starts again at 0
    double oldFinal = 0;  // replacement: the old meter's last reading
    double newStart = 0;  // replacement: the new meter's first reading
};

inline MeterEvent MeterEventOf(const std::string& code) {
    if (code == "1") return MeterEvent::Rollover;
    if (code == "2") return MeterEvent::Replacement;
    return MeterEvent::None;
}

// The reading after `volume` from `before`; nullopt when the change does not fit: a rollover
// needs a range and a volume that passes it (the new reading lies within the range), a
// replacement needs an old final reading not below `before`, a new start not below 0 and a
// volume that covers the old meter's remaining part.
inline std::optional<double> MeterAfter(double before, double volume, const MeterChange& change) {
    constexpr double eps = 1e-9;
    switch (change.event) {
    case MeterEvent::None:
        return before + volume;
    case MeterEvent::Rollover: {
        if (change.range <= 0 || before < -eps || before >= change.range) return std::nullopt;
        const double after = before + volume - change.range;
        if (after < -eps || after >= change.range) return std::nullopt;
        return std::fabs(after) < eps ? 0.0 : after;
    }
    case MeterEvent::Replacement: {
        const double oldPart = change.oldFinal - before;
        if (oldPart < -eps || change.newStart < -eps || volume + eps < oldPart) return std::nullopt;
        return change.newStart + (volume - oldPart);
    }
    }
    return std::nullopt;
}

}  // namespace tv
