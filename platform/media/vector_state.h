#pragma once

namespace qb::media {

// Clears the upper halves of the vector registers where the processor has
// them (vzeroupper). Code elsewhere in the process may leave them in use, and
// legacy SSE code (TurboJPEG's fast inverse transform, our SSSE3 kernels) then
// runs at about half speed. Cheap; call it before such work.
void ClearUpperVectorState();

} // namespace qb::media
