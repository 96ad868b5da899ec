#pragma once

// Whether the official Sri Lanka timetable can be had: the hosted backend is
// set up on this computer. Without it Sri Lanka days are computed here with the
// user's method, as elsewhere (the first-run journey then asks for a method too).
bool sriLankaTimetableSetUp();
