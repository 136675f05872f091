/*
 * Turns a site's files and areas into the text of its search: the index rows, the index's closing
 * line, the A-Z markup and the form with its script. makeIndexedFile converts a file once, and its
 * strings then go unescaped into appendSearchRow and escaped into appendAzItem. The row layout,
 * the closing line and the script in searchMarkup depend on each other, so a change to one needs
 * the others changed too. No state is kept between calls: the functions append to the caller's
 * string or return a new one, and the caller writes it out.
 */
#include "listing/searchindex.h"

#include <charconv>

#include "listing/html.h"
#include "platform/cp437.h"

namespace listing {
namespace {

// Appends CP437 text as UTF-8 with no tab or line break left in it (each
// a blank), converted in one pass.
void appendOneLine(std::string& out, std::string_view cp437) {
  platform::appendEscapedUtf8(out, cp437, "\r\n", [](uint8_t) { return std::string_view(" "); });
}

std::string oneLine(std::string_view cp437) {
  std::string text;
  appendOneLine(text, cp437);
  return text;
}

}  // namespace

void makeIndexedFile(IndexedFile& file, std::string_view fileNameCp437, std::string_view descriptionCp437) {
  file.name.clear();
  appendOneLine(file.name, fileNameCp437);
  // The first description line: a stored line ends at its first zero.
  file.description.clear();
  // With no zero in the description, find gives npos and substr takes the whole text.
  appendOneLine(file.description, descriptionCp437.substr(0, descriptionCp437.find('\0')));
}

void appendSearchRow(std::string& out, size_t page, const IndexedFile& file, std::string_view id) {
  // A 64-bit number has at most 20 digits, so to_chars cannot run out of room and its error code
  // needs no check.
  char digits[24];
  const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, page);
  // to_chars writes no ending zero, so the end has to come from made.ptr.
  out.append(digits, made.ptr);
  out += '\t';
  out += file.name;
  out += '\t';
  out += file.description;
  // The length is compared first: compare(5, ...) would throw on an id shorter than five
  // characters. For GAME.ZIP, "file-GAME.ZIP" has 8 + 5 = 13 characters and the same tail, so no
  // fourth field is written and the script puts "file-" before the name itself.
  if (id.size() != file.name.size() + 5 || id.compare(5, std::string_view::npos, file.name) != 0) {
    out += '\t';
    out += id;
  }
  out += '\n';
}

std::string searchPagesLine(const std::vector<std::string>& pageFiles, const std::vector<std::string>& areaNamesCp437) {
  std::string line;
  for (size_t i = 0; i < pageFiles.size(); ++i) {
    if (i > 0) line += '\t';
    // A page without an area name still gets its tab and an empty name, since the script reads
    // this line two fields at a time and a missing one would shift every later page.
    line += pageFiles[i] + "\t" + oneLine(i < areaNamesCp437.size() ? areaNamesCp437[i] : std::string_view());
  }
  return line + "\n";
}

// The order is a contract: places 0 to 25 are the letters and 26 is the page for the rest, as
// azPageIndex and azPageLabel count them.
std::vector<std::string> azPageNames() {
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string("a-z-") + c + ".html");
  names.push_back("a-z-0.html");
  return names;
}

size_t azPageIndex(std::string_view fileNameCp437) {
  // An empty name is treated as if it began with a digit, so it lands on page 26. So do names that
  // begin with an accented CP437 letter, as just the plain letters are matched.
  const char c = fileNameCp437.empty() ? '0' : fileNameCp437[0];
  if (c >= 'A' && c <= 'Z') return static_cast<size_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<size_t>(c - 'a');
  return 26;
}

std::string azPageLabel(size_t index) {
  if (index >= 26) return "0-9 and others";
  return std::string(1, static_cast<char>('A' + index));
}

std::string azAreaStart(const std::string& pageFile, std::string_view areaNameCp437, std::string_view nl) {
  // Converted to UTF-8 before it is escaped; pageFile goes into the link as it stands, so it must
  // need no escaping. The list opened here stays open until azAreaEnd.
  const std::string area = escapedHtml(oneLine(areaNameCp437));
  return "<h2><a href=\"" + pageFile + "\">" + area + "</a></h2>" + std::string(nl) + "<ul class=\"az\">" +
         std::string(nl);
}

void appendAzItem(std::string& out, std::string_view pageFile, std::string_view id, const IndexedFile& file,
                  std::string_view nl) {
  out += "<li><a href=\"";
  out += pageFile;
  out += '#';
  out += id;  // letters, digits and "-._~/" only
  out += "\">";
  // IndexedFile holds plain text because the index needs it so; the escaping for markup therefore
  // happens here.
  appendEscapedHtml(out, file.name);
  out += "</a> ";
  appendEscapedHtml(out, file.description);
  out += "</li>";
  out += nl;
}

std::string azAreaEnd(std::string_view nl) { return "</ul>" + std::string(nl); }

// The script takes the index's last line off as the page list, then splits the rest into rows,
// skipping those with fewer than three fields. A file is a hit when every typed word occurs
// somewhere in its lower-cased name and description; all hits are counted but the first 100 shown.
// The fetch is kept in `loading`, so focus and typing share one download.
std::string searchMarkup(std::string_view nl) {
  // A string literal and a string_view cannot be joined with +, hence the copy.
  const std::string n(nl);
  // Shown by the script only: without one the A-Z list below serves.
  std::string html =
      "<form class=\"search\" id=\"search\" role=\"search\" hidden>" + n +
      "<label for=\"q\">Find files by name or description:</label><br>" + n +
      "<input type=\"search\" id=\"q\" name=\"q\" autocomplete=\"off\">" + n +
      "<p class=\"note\" id=\"search-note\" aria-live=\"polite\"></p>" + n + "<ul id=\"results\"></ul>" + n +
      "</form>" + n;
  // The index is fetched on first use (focus or typing), never with the
  // page; results are made as elements with their text, never as markup.
  html +=
      "<script>" + n +
      "(function(){" + n +
      "var f=document.getElementById('search'),q=document.getElementById('q'),"
      "out=document.getElementById('results'),note=document.getElementById('search-note'),loading=null;" + n +
      "f.hidden=false;" + n +
      "function load(){if(!loading){loading=fetch('" + std::string(kSearchIndexName) +
      "').then(function(r){if(!r.ok)throw new Error(r.status);return r.text();}).then(function(t){"
      "var lines=t.split('\\n');if(lines[lines.length-1]==='')lines.pop();"
      "var head=(lines.pop()||'').split('\\t'),pages=[],rows=[];"
      "for(var i=0;i+1<head.length;i+=2)pages.push([head[i],head[i+1]]);"
      "for(var j=0;j<lines.length;j++){var c=lines[j].split('\\t');if(c.length<3)continue;"
      "rows.push([+c[0],c[1],c[2],c[3]||('file-'+c[1]),(c[1]+' '+c[2]).toLowerCase()]);}"
      "return {pages:pages,rows:rows};});}return loading;}" + n +
      "function show(){var words=q.value.toLowerCase().split(/\\s+/).filter(Boolean);"
      "if(!words.length){out.textContent='';note.textContent='';return;}"
      "load().then(function(ix){var t0=performance.now(),hits=[],n=0;"
      "for(var i=0;i<ix.rows.length;i++){var r=ix.rows[i],k=0;"
      "while(k<words.length&&r[4].indexOf(words[k])>=0)k++;"
      "if(k===words.length){n++;if(hits.length<100)hits.push(r);}}"
      "out.textContent='';"
      "hits.forEach(function(r){var li=document.createElement('li'),a=document.createElement('a'),"
      "p=ix.pages[r[0]]||['index.html',''];a.href=p[0]+'#'+r[3];a.textContent=r[1];li.appendChild(a);"
      "li.appendChild(document.createTextNode(' '+p[1]+': '+r[2]));out.appendChild(li);});"
      "note.textContent=n===0?'No file found.':n>hits.length?n+' files found; the first '+hits.length+' shown.':"
      "n+(n===1?' file found.':' files found.');"
      "out.setAttribute('data-ms',(performance.now()-t0).toFixed(1));"
      "}).catch(function(){note.textContent='The search needs the pages from a web server; the A-Z list works "
      "without it.';});}" + n +
      "q.addEventListener('focus',load);q.addEventListener('input',show);"
      "f.addEventListener('submit',function(e){e.preventDefault();show();});" + n +
      "})();" + n + "</script>" + n;
  return html;
}

std::string azLinks(const std::vector<std::string>& pagesWritten, std::string_view nl) {
  std::string html = "<nav class=\"az\" aria-label=\"Files A to Z\">Files A-Z:";
  for (const std::string& page : pagesWritten) {
    // The letter follows the four characters "a-z-": "a-z-c.html" gives 'c', shown as "C". A name
    // of another shape would give a wrong label, or be read past its end if shorter.
    const char letter = page[4];
    const std::string shown = letter == '0' ? "others" : std::string(1, static_cast<char>(letter - 'a' + 'A'));
    html += " <a href=\"" + page + "\">" + shown + "</a>";
  }
  html += "</nav>";
  html += nl;
  return html;
}

}  // namespace listing
