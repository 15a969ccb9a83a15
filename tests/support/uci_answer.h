// The answer to "uci" with every setting at its default, line by line;
// the unit and the end-to-end tests compare against it.
#pragma once

#include <cstddef>

// Each element is one line of the answer, in the order sent, from the id lines through the options
// to the closing uciok. Adjacent literals with no comma between them join into one element at
// compile time, so each wrapped option line still counts as one line. The doubled backslash in the
// bases path is a single backslash in the line. Spin options give min, max and default; combo
// options give their default and then each var; button options carry none. Any change to an
// option's range, default or order must be mirrored here word for word.
inline constexpr const char* UciAnswer[] = {
    "id name Quenwald 10 UCI",
    "id author the Quenwald developers",
    "option name Hash type spin min 4 max 4096 default 4",
    "option name NalimovPath type string default <empty>",
    "option name NalimovCache type spin min 1 max 256 default 1",
    "option name OwnBook type check default true",
    "option name Ponder type check default true",
    "option name MultiPV type spin min 1 max 20 default 1",
    "option name UCI_EngineAbout type string default Quenwald 10 UCI by the Quenwald developers, "
    "https://quenwald.example.org",
    "option name UCI_Chess960 type check default false",
    "option name UCI_AnalyseMode type check default false",
    "option name UCI_ShowCurrLine type check default false",
    "option name UCI_ShowRefutations type check default false",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin min 1000 max 2400 default 1400",
    "option name UCI_SetPositionValue type string default <empty>",
    "option name UCI_QuenwaldbasesPath type string default quenwaldbases\\bases.ini",
    "option name Keep Hash Tables type check default true",
    "option name Position Learning type check default true",
    "option name Prefer Open Positions type check default false",
    "option name Use Quenwaldbases type combo default Always var Never var LikeTB var Normal var "
    "Always",
    "option name Use Tablebases type combo default Normal var Never var Late var Normal var Early",
    "option name Queen type spin min 25 max 400 default 100",
    "option name Queen (Endgame) type spin min 25 max 400 default 100",
    "option name Rook type spin min 25 max 400 default 100",
    "option name Rook (Endgame) type spin min 25 max 400 default 100",
    "option name Bishop type spin min 25 max 400 default 100",
    "option name Bishop (Endgame) type spin min 25 max 400 default 100",
    "option name Knight type spin min 25 max 400 default 100",
    "option name Knight (Endgame) type spin min 25 max 400 default 100",
    "option name Pawn type spin min 25 max 400 default 100",
    "option name Pawn (Endgame) type spin min 25 max 400 default 100",
    "option name Style type combo default Intelligent var Intelligent var Aggressive var Active "
    "var Normal var Solid",
    "option name Combinations type combo default All var All var Most var Some var None",
    "option name Forward Pruning type spin min 0 max 5 default 2",
    "option name Selectivity type spin min -3 max 99 default -1",
    "option name Draw Score type spin min -300 max 300 default 0",
    "option name Clear Hash type button",
    "option name Clear PosLearning type button",
    "option name King Safety type spin min 25 max 400 default 100",
    "option name Center Control type spin min 25 max 400 default 100",
    "option name Pawn Structure type spin min 25 max 400 default 100",
    "option name Pawn Structure (Endgame) type spin min 25 max 400 default 100",
    "option name Passed Pawns type spin min 25 max 400 default 100",
    "option name Passed Pawns (Endgame) type spin min 25 max 400 default 100",
    "option name Bishop Pair type spin min 25 max 400 default 100",
    "option name Bishop Pair (Endgame) type spin min 25 max 400 default 100",
    "option name Time Usage type spin min 25 max 400 default 100",
    "option name Knowledge or Speed type spin min -500 max 500 default 0",
    "uciok",
};
// The count comes from the array's size at compile time, so adding or removing a line keeps it
// right. The split literals, being joined, add nothing to it.
inline constexpr size_t UciAnswerLines = sizeof(UciAnswer) / sizeof(UciAnswer[0]);
