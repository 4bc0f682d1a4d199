// The program's pictures: found in the working directory first, then in the data directory
// installed beside the program; a picture that is not there has its line in the error log. The
// installed program, started from a directory without pictures, finds every one of them.
#include "Pictures.h"
#include "ProgramProcess.h"
#include "TestSupport.h"
#include <cstdlib>
#include <sys/stat.h>

namespace {
const char* const kPictures[] = {"sun.bmp",         "Strommast.bmp",    "Sonne-Netz.bmp",
                                 "Uhr.bmp",         "auto_online.bmp",  "auto_offline.bmp",
                                 "auto_ladend.bmp", "Timer_setup.bmp",  "auto_background.bmp"};

class PicturesLookupTest : public ScratchDirTest {
protected:
    // prefix/bin is where the program lies, prefix/share/orvento its installed pictures.
    void SetUp() override {
        ScratchDirTest::SetUp();
        ASSERT_EQ(std::system("mkdir -p prefix/bin prefix/share/orvento"), 0);
    }
    std::string ProgramDir() const { return dir + "/prefix/bin"; }
};

TEST_F(PicturesLookupTest, WorkingDirectoryFirstThenTheInstalledCopy) {
    WriteFileBytes("prefix/share/orvento/beide.bmp", "installiert");
    WriteFileBytes("beide.bmp", "eigenes");
    WriteFileBytes("prefix/share/orvento/installiert.bmp", "installiert");
    WriteFileBytes("hier.bmp", "eigenes");
    struct Case {
        const char* name;
        std::string programDir;
        std::string found;
    } cases[] = {
        {"beide.bmp", ProgramDir(), "beide.bmp"},
        {"hier.bmp", ProgramDir(), "hier.bmp"},
        {"installiert.bmp", ProgramDir(), dir + "/prefix/share/orvento/installiert.bmp"},
        {"installiert.bmp", ProgramDir() + "/", dir + "/prefix/share/orvento/installiert.bmp"},
        {"installiert.bmp", dir + "/prefix", ""},  // its ../share/orvento does not exist
        {"installiert.bmp", "", ""},
        {"fehlt.bmp", ProgramDir(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + c.programDir);
        EXPECT_EQ(PicturePath(c.name, c.programDir).ToStdString(), c.found);
    }
}

TEST_F(PicturesLookupTest, MissingOrBrokenPictureIsLoggedOncePerRun) {
    WriteFileBytes("kaputt.bmp", "BM but not a picture");
    EXPECT_FALSE(LoadPicture("nirgends.bmp").IsOk());
    EXPECT_FALSE(LoadPicture("nirgends.bmp").IsOk());
    EXPECT_FALSE(LoadPictureImage("kaputt.bmp").IsOk());
    const std::vector<std::string> errors = ReadFileLines("Error.log");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].substr(17), "Bild fehlt: nirgends.bmp");
    EXPECT_EQ(errors[1].substr(17), "Bild nicht lesbar: kaputt.bmp");

    ASSERT_EQ(std::system(("cp " + SourcePath("resources/sun.bmp") + " .").c_str()), 0);
    EXPECT_EQ(LoadPicture("sun.bmp").GetSize(), wxSize(160, 160));
    EXPECT_EQ(ReadFileLines("Error.log").size(), 2u);
}

class InstalledProgramTest : public ScratchDirTest {
protected:
    // Installs the build into prefix/ (outside the working directory), as a user would.
    void SetUp() override {
        ScratchDirTest::SetUp();
        prefix = dir + "-prefix";
        const std::string install = std::string("'") + ORVENTO_CMAKE + "' --install '" +
                                    ORVENTO_BINARY_DIR + "' --prefix '" + prefix +
                                    "' > /dev/null";
        ASSERT_EQ(std::system(install.c_str()), 0);
        WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\n");
    }
    void TearDown() override {
        ScratchDirTest::TearDown();
        EXPECT_EQ(std::system(("rm -rf '" + prefix + "'").c_str()), 0);
    }
    // Starts the installed program here, waits for its start-up, ends it; its error log.
    std::string RunInstalled() {
        ProgramProcess program(prefix + "/bin/orvento");
        EXPECT_TRUE(ProgramProcess::WaitFor(
            [] { return ReadFileBytes("Event.log").find("Programm gestartet") != std::string::npos; },
            15000))
            << program.ErrorOutput();
        EXPECT_EQ(program.Terminate(), 0);
        return ReadFileBytes("Error.log");
    }
    std::string prefix;
};

TEST_F(InstalledProgramTest, FindsEveryPictureFromAnEmptyWorkingDirectory) {
    for (const char* picture : kPictures) {
        SCOPED_TRACE(picture);
        EXPECT_FALSE(FileExists(picture));
        EXPECT_NE(PicturePath(picture, prefix + "/bin"), "") << "not installed";
    }
    const std::string errors = RunInstalled();
    EXPECT_EQ(errors.find("Bild"), std::string::npos) << errors;
    EXPECT_FALSE(FileExists("sun.bmp")) << "nothing is copied into the working directory";
}

TEST_F(InstalledProgramTest, APictureMissingEverywhereIsNamedInTheErrorLog) {
    ASSERT_EQ(unlink((prefix + "/share/orvento/Uhr.bmp").c_str()), 0);
    const std::string errors = RunInstalled();
    EXPECT_NE(errors.find("Bild fehlt: Uhr.bmp"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Bild fehlt: sun.bmp"), std::string::npos) << errors;
}
}  // namespace
