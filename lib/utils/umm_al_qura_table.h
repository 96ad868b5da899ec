#pragma once

// The generated month table behind UmmAlQura (see tools/gen_umm_al_qura.mjs).
inline constexpr int kUmmAlQuraMonthStartCount = 145 * 12 + 1;
extern const int kUmmAlQuraMonthStarts[kUmmAlQuraMonthStartCount];
