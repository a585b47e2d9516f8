// The capability table: the 73 capabilities that start-up keeps, in order.
// Data only, so that tools can use it alone.
#include "term/screen.h"

namespace kesta {

// Each row starts with a name alone, its other two members null and zero; the array is not const,
// so they can be filled in later. Names have exactly two characters because the capability queries
// compare just two, with case significant. Rows carry no index: "co" is at 27, "li" at 28 and "is"
// at 72, and inserting a row shifts all that follow. CAP_TABLE_SIZE must change with the rows,
// since a larger size would still compile and leave empty entries at the end.
cap_table_entry cap_table[CAP_TABLE_SIZE] = {
    {"ps", nullptr, 0}, {"pe", nullptr, 0}, {"ws", nullptr, 0}, {"we", nullptr, 0},
    {"cf", nullptr, 0}, {"cl", nullptr, 0}, {"cm", nullptr, 0}, {"ce", nullptr, 0},
    {"cd", nullptr, 0}, {"ks", nullptr, 0}, {"ke", nullptr, 0}, {"us", nullptr, 0},
    {"ue", nullptr, 0}, {"so", nullptr, 0}, {"se", nullptr, 0}, {"al", nullptr, 0},
    {"dl", nullptr, 0}, {"im", nullptr, 0}, {"ei", nullptr, 0}, {"dc", nullptr, 0},
    {"ic", nullptr, 0}, {"rv", nullptr, 0}, {"re", nullptr, 0}, {"sg", nullptr, 0},
    {"ug", nullptr, 0}, {"rg", nullptr, 0}, {"nm", nullptr, 0}, {"co", nullptr, 0},
    {"li", nullptr, 0}, {"gs", nullptr, 0}, {"gx", nullptr, 0}, {"ga", nullptr, 0},
    {"gb", nullptr, 0}, {"gc", nullptr, 0}, {"gd", nullptr, 0}, {"ge", nullptr, 0},
    {"gf", nullptr, 0}, {"gg", nullptr, 0}, {"gh", nullptr, 0}, {"gi", nullptr, 0},
    {"gj", nullptr, 0}, {"gk", nullptr, 0}, {"gl", nullptr, 0}, {"gm", nullptr, 0},
    {"gn", nullptr, 0}, {"go", nullptr, 0}, {"rl", nullptr, 0}, {"ru", nullptr, 0},
    {"rw", nullptr, 0}, {"xs", nullptr, 0}, {"ys", nullptr, 0}, {"ye", nullptr, 0},
    {"yg", nullptr, 0}, {"wg", nullptr, 0}, {"nl", nullptr, 0}, {"nd", nullptr, 0},
    {"Va", nullptr, 0}, {"Vb", nullptr, 0}, {"Vc", nullptr, 0}, {"Vd", nullptr, 0},
    {"Ve", nullptr, 0}, {"Vf", nullptr, 0}, {"Vg", nullptr, 0}, {"Vh", nullptr, 0},
    {"Vi", nullptr, 0}, {"Vj", nullptr, 0}, {"Vk", nullptr, 0}, {"Vl", nullptr, 0},
    {"Vm", nullptr, 0}, {"Vn", nullptr, 0}, {"Vo", nullptr, 0}, {"Vp", nullptr, 0},
    {"is", nullptr, 0},
};

}  // namespace kesta
