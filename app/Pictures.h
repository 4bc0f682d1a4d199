// Where the program's pictures come from: the working directory, else the installed data.
#pragma once
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

// Path of a picture file: the copy in the working directory when there is one (so a user may
// replace a picture), else the one installed with the program in <programDir>/../share/orvento,
// else "" (missing).
wxString PicturePath(const wxString& name, const wxString& programDir);

// The same for the running program, found from its executable.
wxString PicturePath(const wxString& name);

// Loads a picture of any type the toolkit reads. A picture that is missing or cannot be read
// gives an empty image and one line in "Error.log" per file and run, so a blank button always
// has its reason in the log.
wxImage LoadPictureImage(const wxString& name);
wxBitmap LoadPicture(const wxString& name);
