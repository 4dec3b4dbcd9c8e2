#include "install/install_part_table.h"

namespace {

const char* const UTILS_ARCHIVES[] = {"UTILS", "UTILSDAT", nullptr};
const char* const UTILS_FILES[] = {"INSTALL.EXE", "INSTALL.DAT", "INST.DAT", "CONFIG.DAT", "LHA.EXE", nullptr};
const char* const MENU_ARCHIVES[] = {"ZB_MENU", "MENUDAT", nullptr};
const char* const D2_ARCHIVES[] = {"2D", "2DDAT", nullptr};
const char* const D2_MACROS[] = {"2DMAC", nullptr};
const char* const D2_TABLET[] = {"2DTB", "2DTBDAT", nullptr};
const char* const D3_ARCHIVES[] = {"3D", "3DDAT", nullptr};
const char* const D3_MACROS[] = {"3DMAC", nullptr};
const char* const D3_TABLET[] = {"3DTB", "3DTBDAT", nullptr};
const char* const PAINT_ARCHIVES[] = {"PAINT", "PAINTDAT", nullptr};
const char* const DPI_ARCHIVES[] = {"DPI", nullptr};
const char* const RMAN1_ARCHIVES[] = {"ZBRMAN1", nullptr};
const char* const RMAN2_ARCHIVES[] = {"ZBRMAN2", nullptr};
const char* const DRVINIT_ARCHIVES[] = {"DRVINIT", "DRVDAT", nullptr};
const char* const DRIVERS_ARCHIVES[] = {"DRIVERS", nullptr};

}  // namespace

PartRow part_table[PART_COUNT] = {
    {0, 1, 0, 61, 40, "UTILS", UTILS_ARCHIVES, UTILS_FILES},
    {0, 0, 0, 63, 42, "", MENU_ARCHIVES, nullptr},
    {0, 1, 1, 64, 43, "2D", D2_ARCHIVES, nullptr},
    {0, 0, 1, 65, 44, "2D", D2_MACROS, nullptr},
    {0, 0, 1, 66, 45, "2D", D2_TABLET, nullptr},
    {0, 1, 1, 67, 46, "3D", D3_ARCHIVES, nullptr},
    {0, 0, 1, 68, 47, "3D", D3_MACROS, nullptr},
    {0, 0, 1, 69, 48, "3D", D3_TABLET, nullptr},
    {0, 0, 1, 70, 49, "PAINT", PAINT_ARCHIVES, nullptr},
    {0, 0, 1, 71, 50, "PAINT", DPI_ARCHIVES, nullptr},
    {0, 0, 1, 72, 51, "", RMAN1_ARCHIVES, nullptr},
    {0, 0, 1, 73, 51, "", RMAN2_ARCHIVES, nullptr},
    {0, 0, 0, 62, 41, "DRIVERS", DRVINIT_ARCHIVES, nullptr},
    {0, 0, 0, 62, 41, "DRIVERS", DRIVERS_ARCHIVES, nullptr},
};

void part_table_select_always() {
  part_table[PART_UTILS].selected = 1;
  part_table[PART_MENU].selected = 1;
  part_table[PART_DRIVER_INIT].selected = 1;
}
