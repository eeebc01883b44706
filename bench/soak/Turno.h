#pragma once
// A shift compressed: one host process making keypad calls one after the
// other, as a station does all day. See Turno.cpp.

// Makes `total` calls in the running QApplication, printing the figures on
// standard output; 1 when a call did not end as its script says or, with
// `estrito`, when a figure is over its aim.
int rodaTurno(long total, bool estrito);
