/*
 * Names the download archive, refuses targets that cannot work, and takes the archive through its
 * replacement. checkArchiveTarget stops the run with a usage error; after it, the calls go begin,
 * write, commit. Those three share pass.output.archiveReplacement: begin opens it, write fills and
 * closes its file, commit puts it in place and clears it. Only begin looks at archiveWanted, so
 * write and commit are for passes that asked for an archive. When write or commit fails, the
 * replacement is abandoned before the error is reported.
 */
#include "listing/archive.h"

#include <algorithm>

#include "listing/pass.h"
#include "listing/site.h"
#include "platform/codes.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "platform/tempfiles.h"
#include "platform/ziparchive.h"
#include "settings/settings.h"

namespace listing {
namespace {

constexpr char kDizName[] = "FILE_ID.DIZ";

std::string withExtension(const std::string& path, const std::string& extension) {
  // Index where the name part begins. The search for the dot covers the whole path, so a dot in a
  // directory is told apart by lying before it: "/a.b/LIST" has its dot at 2 and its name at 5,
  // and the extension is simply added.
  const size_t start = path.size() - platform::namePart(path).size();
  const size_t dot = path.rfind('.');
  // A dot that begins the name (".listing") is no extension.
  const size_t stem = dot != std::string::npos && dot > start ? dot : path.size();
  return path.substr(0, stem) + extension;
}

[[noreturn]] void usageStop(const std::string& text) {
  platform::writeMessageLine("Quillory: " + text);
  platform::stopProgram(platform::kExitUsage);
}

}  // namespace

std::string defaultArchiveName(const std::string& outputName) {
  // The archive takes the listing's spelling (links to it on the web are
  // case-sensitive): ".zip" after an extension in lower case letters, or
  // after a name in lower case that has none with letters.
  const std::string name = platform::namePart(outputName);
  const size_t dot = name.rfind('.');
  std::string spelling = dot != std::string::npos && dot > 0 ? name.substr(dot + 1) : std::string();
  auto hasLetters = [](const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  };
  // An extension such as "123" shows no case, so the whole name decides: "files.123" gives
  // "files.zip", "FILES.123" gives "FILES.ZIP". A name with no letters at all takes ".ZIP".
  if (!hasLetters(spelling)) spelling = name;
  const bool lowerCase = std::none_of(spelling.begin(), spelling.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return withExtension(outputName, hasLetters(spelling) && lowerCase ? ".zip" : ".ZIP");
}

// Drops the archive's directory, so "/pub/LIST.ZIP" gives "LIST.HTM" for HTML. Any form not tested
// for takes ".TXT".
std::string memberNameForStdout(const std::string& archiveName, ListingForm form) {
  const char* extension = form == ListingForm::Html   ? ".HTM"
                          : form == ListingForm::Json ? ".JSN"
                          : form == ListingForm::Atom ? ".XML"
                                                      : ".TXT";
  return withExtension(platform::namePart(archiveName), extension);
}

std::string archivePath(const ListingOutput& out) {
  if (!out.archiveName.empty()) return out.archiveName;
  return defaultArchiveName(settings::outputPath());
}

void checkArchiveTarget(const ListingOutput& out) {
  if (!out.archiveWanted) return;
  const std::string output = settings::outputPath();
  // With standard output there is no name to derive the archive's from and no listing file to
  // test, so the remaining checks are skipped.
  if (output.empty()) {
    if (out.archiveName.empty()) usageStop("--zip needs an archive name (--zip=ARCHIVE) when the listing goes to standard output");
    return;
  }
  if (outputIsSiteDirectory(output)) {
    usageStop("--zip takes one listing file, not the pages of the directory " + output);
  }
  std::string linuxPath;
  if (!platform::isReplaceableFile(output, linuxPath)) {
    usageStop("--zip needs the listing in a regular file or on standard output, not in " + output);
  }
  std::string archiveLinux;
  if (!platform::isReplaceableFile(archivePath(out), archiveLinux)) {
    usageStop("the archive " + archivePath(out) + " cannot be written: it is no regular file");
  }
  // Compared as absolute paths, so a relative and a full spelling of one file still match. The
  // default name can cause this too: a listing called "files.zip" gets "files.zip" as its archive.
  if (platform::namesSameFile(platform::absoluteLinuxPath(output), platform::absoluteLinuxPath(archivePath(out)))) {
    usageStop("the archive " + archivePath(out) + " would replace the listing itself");
  }
}


void beginDownloadArchive(Pass& pass) {
  if (!pass.output.archiveWanted) return;
  const std::string name = archivePath(pass.output);
  std::string linuxPath;
  if (!platform::isReplaceableFile(name, linuxPath)) {
    platform::runtimeError(platform::kDosPathNotFound, "creating " + name);
  }
  // Done before beginReplacement, while this run has no temporary of its own there. Links are
  // followed first, so the directory cleared is that of the real file.
  platform::removeAbandonedTemporaries(platform::directoryOf(platform::followLinks(linuxPath)));
  platform::FileReplacement& r = pass.output.archiveReplacement;
  const int code = platform::beginReplacement(r, linuxPath, false);
  if (code != 0) {
    const std::string detail = r.readOnly ? "  " + platform::absoluteLinuxPath(r.targetPath) + ": " + platform::kReadOnlyReason
                                          : platform::failureDetail(platform::directoryOf(r.targetPath), code, r.sysError);
    platform::runtimeErrorWithDetail(code, "creating " + name, detail);
  }
}

void writeDownloadArchive(Pass& pass, const std::string& listingLinuxPath, const std::string& memberName) {
  const std::string name = archivePath(pass.output);
  std::vector<platform::ZipMember> members{{memberName, listingLinuxPath}};
  if (pass.masks.dizWritten) {
    const platform::ResolvedPath diz = platform::resolvePath(kDizName);
    if (diz.ok) members.push_back({kDizName, diz.path});
  }
  platform::FileReplacement& r = pass.output.archiveReplacement;
  std::string failure;
  // From here on, code and failure keep the first error; each later step records its own only
  // while code is still 0.
  int code = platform::writeZipArchive(r.file.fd, members, pass.startTime, failure);
  if (code == 0) {
    code = platform::commitFile(r.file);
    // The first two characters are cut because the report below puts two spaces before every
    // failure text.
    if (code != 0) failure = platform::failureDetail(r.file, code).substr(2);
  }
  // Closed even after a failed write, so the descriptor is released on each path.
  const int closed = platform::closeFile(r.file);
  if (code == 0 && closed != 0) {
    code = closed;
    failure = platform::failureDetail(r.file, code).substr(2);
  }
  if (code != 0) {
    platform::abandonReplacement(r);
    platform::runtimeErrorWithDetail(code, "writing " + name, "  " + failure);
  }
}

void commitDownloadArchive(Pass& pass) {
  platform::FileReplacement& r = pass.output.archiveReplacement;
  const int code = platform::commitReplacement(r);
  if (code != 0) {
    // Copied before abandonReplacement is handed r, so the message does not depend on what that
    // call leaves in it.
    const std::string target = r.targetPath;
    const int sysError = r.sysError;
    platform::abandonReplacement(r);
    platform::runtimeErrorWithDetail(code, "replacing " + archivePath(pass.output),
                                     platform::failureDetail(target, code, sysError));
  }
  r = platform::FileReplacement{};
}

}  // namespace listing
