// The built-in entry: the PC console with an ANSI driver, and the line-drawing
// characters of its character set. Kept apart so that tools can use it alone.
#include "term/cap_database.h"

namespace kesta {

const char CAP_BUILTIN_CONTROLS[] =
    "Li|dosan||:am:bs:ce=\\E[K:cl=\\E[2J:cm=\\E[%i%d;%dH:co#80:dn=\\E[B:ho=\\E[H:"
    "li#24:nd=\\E[C:ms:pt:so=\\E[7m:se=\\E[0m:us=\\E[4m:ue=\\E[0m:up=\\E[A:kb=^h:"
    "ku=\\E[A:kd=\\E[B:kl=\\E[D:kr=\\E[C:eo:";
const char CAP_BUILTIN_GRAPHICS[] =
    "gs=:gx=:ga=\\310:gb=\\311:gc=\\273:gd=\\274:ge=\\310:gf=\\311:gg=\\273:"
    "gh=\\274:gi=\\316:gj=\\272:gk=\\315:gl=\\271:gm=\\314:gn=\\313:go=\\312:";

}  // namespace kesta
