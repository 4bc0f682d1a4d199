// The program's picture files load as BMP at the sizes of the controls that show them.
#include "TestSupport.h"
#include <wx/bitmap.h>

TEST(Pictures, EveryPictureLoadsAsBmpAtItsSize) {
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {
        {"sun.bmp", 160, 160},          {"Strommast.bmp", 160, 160},
        {"Sonne-Netz.bmp", 160, 160},   {"Uhr.bmp", 160, 160},
        {"auto_online.bmp", 160, 160},  {"auto_offline.bmp", 160, 160},
        {"auto_ladend.bmp", 160, 160},  {"Timer_setup.bmp", 160, 160},
        {"auto_background.bmp", 800, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        wxBitmap picture;
        ASSERT_TRUE(picture.LoadFile(SourcePath(std::string("resources/") + c.file),
                                     wxBITMAP_TYPE_BMP));
        EXPECT_EQ(picture.GetSize(), wxSize(c.width, c.height));
    }
}
