// Picture lookup and loading with an error-log line for every picture that is not there.
#include "Pictures.h"
#include "Globals.h"
#include <set>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace {
// Reports a picture once per run: the main window and its start-up load some pictures twice,
// and the vehicle dialog loads its background at every opening.
void ReportOnce(const wxString& message, const wxString& name) {
    static std::set<wxString> reported;
    if (!reported.insert(name).second) return;
    clogg.LogEntryError(message + name);
}

wxString ProgramDir() {
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}
}  // namespace

wxString PicturePath(const wxString& name, const wxString& programDir) {
    if (wxFileExists(name)) return name;
    wxFileName installed(programDir, name);
    installed.AppendDir("..");
    installed.AppendDir("share");
    installed.AppendDir("orvento");
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    if (!programDir.empty() && installed.FileExists()) return installed.GetFullPath();
    return wxString();
}

wxString PicturePath(const wxString& name) { return PicturePath(name, ProgramDir()); }

wxImage LoadPictureImage(const wxString& name) {
    const wxString path = PicturePath(name);
    if (path.empty()) {
        ReportOnce(_("Bild fehlt: "), name);
        return wxImage();
    }
    wxLogNull quiet;  // the toolkit's own error box would stop an unattended start
    wxImage picture;
    if (!picture.LoadFile(path, wxBITMAP_TYPE_ANY)) ReportOnce(_("Bild nicht lesbar: "), name);
    return picture;
}

wxBitmap LoadPicture(const wxString& name) {
    const wxImage picture = LoadPictureImage(name);
    return picture.IsOk() ? wxBitmap(picture) : wxBitmap();
}
