#include "listing/searchindex.h"

#include <algorithm>
#include <map>

#include "listing/html.h"
#include "platform/cp437.h"

namespace listing {
namespace {

// UTF-8 of CP437 text with no tab or line break left in it.
std::string oneLine(std::string_view cp437) {
  std::string text = platform::cp437ToUtf8(cp437);
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

struct Row {
  std::string_view page, name, description, id;
};

Row rowAt(const SearchIndex& index, uint32_t start) {
  std::string_view rest(index.rows);
  rest = rest.substr(start, rest.find('\n', start) - start);
  Row row;
  std::string_view* fields[] = {&row.page, &row.name, &row.description, &row.id};
  for (std::string_view* f : fields) {
    const size_t tab = rest.find('\t');
    *f = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  return row;
}

char azLetter(std::string_view fileName) {
  const char c = fileName.empty() ? '0' : fileName[0];
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return c;
  return '0';
}

}  // namespace

void addSearchPage(SearchIndex& index, const std::string& pageFile, std::string_view areaNameCp437) {
  index.pages.push_back(pageFile + "\t" + oneLine(areaNameCp437));
}

void addSearchFile(SearchIndex& index, std::string_view fileNameCp437, std::string_view descriptionCp437,
                   const std::string& id) {
  index.rowStarts.push_back(static_cast<uint32_t>(index.rows.size()));
  index.rows += std::to_string(index.pages.empty() ? 0 : index.pages.size() - 1);
  index.rows += '\t';
  const std::string name = oneLine(fileNameCp437);
  index.rows += name;
  index.rows += '\t';
  // The description's first line: the stored line ends at its first zero.
  index.rows += oneLine(descriptionCp437.substr(0, descriptionCp437.find('\0')));
  if (id != "file-" + name) {
    index.rows += '\t';
    index.rows += id;
  }
  index.rows += '\n';
}

std::string searchIndexText(const SearchIndex& index) {
  std::string text;
  for (size_t i = 0; i < index.pages.size(); ++i) {
    if (i > 0) text += '\t';
    text += index.pages[i];
  }
  text += '\n';
  return text + index.rows;
}

std::vector<std::string> azPageNames() {
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string("a-z-") + c + ".html");
  names.push_back("a-z-0.html");
  return names;
}

std::string azPageOf(std::string_view fileName) { return std::string("a-z-") + azLetter(fileName) + ".html"; }

std::vector<std::pair<std::string, std::string>> azPageItems(const SearchIndex& index, std::string_view nl) {
  std::vector<uint32_t> order = index.rowStarts;
  std::stable_sort(order.begin(), order.end(),
                   [&index](uint32_t a, uint32_t b) { return rowAt(index, a).name < rowAt(index, b).name; });
  std::map<std::string, std::string> pages;
  for (uint32_t start : order) {
    const Row row = rowAt(index, start);
    const size_t page = static_cast<size_t>(std::stoul(std::string(row.page)));
    const std::string_view entry = index.pages[page];
    const std::string file(entry.substr(0, entry.find('\t')));
    const std::string_view area = entry.substr(entry.find('\t') + 1);
    const std::string id = row.id.empty() ? "file-" + std::string(row.name) : std::string(row.id);
    std::string& items = pages[azPageOf(row.name)];
    items += "<li><a href=\"" + file + "#" + escapedHtml(id) + "\">" + escapedHtml(row.name) + "</a> " +
             escapedHtml(area) + ": " + escapedHtml(row.description) + "</li>";
    items += nl;
  }
  return {pages.begin(), pages.end()};
}

std::string searchMarkup(std::string_view nl) {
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
      "var lines=t.split('\\n'),head=lines[0].split('\\t'),pages=[],rows=[];"
      "for(var i=0;i+1<head.length;i+=2)pages.push([head[i],head[i+1]]);"
      "for(var j=1;j<lines.length;j++){var c=lines[j].split('\\t');if(c.length<3)continue;"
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

std::string azLinks(const std::vector<std::string>& lettersWithFiles, std::string_view nl) {
  std::string html = "<nav class=\"az\" aria-label=\"Files A to Z\">Files A-Z:";
  for (const std::string& page : lettersWithFiles) {
    const char letter = page[4];
    const std::string shown = letter == '0' ? "other" : std::string(1, static_cast<char>(letter - 'a' + 'A'));
    html += " <a href=\"" + page + "\">" + shown + "</a>";
  }
  html += "</nav>";
  html += nl;
  return html;
}

}  // namespace listing
