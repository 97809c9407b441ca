/*
 * Builds one HTML page for a data set, with its style, script and tree pictures inside it.
 * html_page writes a table body for each report: a line of cells and, for a readable report, a
 * hidden row with its picture. The data attributes on each body carry the numbers that the script
 * sorts by, and the body's id is what "#open=" looks for, so the names in the markup and in the
 * script must change together. Names from the host become UTF-8 and are escaped for text or
 * percent-encoded for links.
 */
#include "praxol/html_page.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "praxol/praxol_app.h"
#include "praxol/tree_export.h"
#include "praxol/utf8_text.h"

namespace praxol {

namespace {

// f must hold exactly one conversion for a double; text beyond 63 characters is cut.
std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Converted first and escaped second, as the page declares UTF-8. Names and paths must pass
// through here before they enter the markup.
std::string html(const std::string& host_text) {
  return xml_escape(name_to_utf8(host_text));
}

// Tree rows are hidden until the script gives them the class "open".
const char kStyle[] = R"(body{font-family:sans-serif;margin:1.5em;color:#111}
h1{font-size:1.3em;margin-bottom:.2em}
p.where{color:#555;margin-top:0}
table{border-collapse:collapse;font-size:.9em}
th,td{padding:.25em .6em;text-align:left;white-space:nowrap}
th{background:#224;color:#fff}
th.sort{cursor:pointer;text-decoration:underline}
td.num{text-align:right;font-variant-numeric:tabular-nums}
tr.report{cursor:pointer}
tbody:nth-child(even) tr.report{background:#eef2f8}
tr.report:hover{background:#dde6f5}
tr.bad td{color:#a00}
tr.tree td{padding:.5em 1em 1em 2em;background:#fff}
tr.tree svg{width:36em;max-width:100%;height:auto;border:1px solid #ccc}
tr.tree{display:none}
tr.tree.open{display:table-row}
)";

// Sorting moves each row's tbody (its line and its picture together);
// rows without the value stay last. "#sort=s", "#sort=-d" and "#open=0003"
// in the address do the same as the clicks.
const char kScript[] = R"((function(){
var table=document.getElementById('reports');
var dir={};
function value(tb,key){var v=tb.getAttribute('data-'+key);return v===null||v===''?null:parseFloat(v);}
function sortBy(key,down){
  var rows=Array.prototype.slice.call(table.tBodies);
  rows.sort(function(a,b){
    var x=value(a,key),y=value(b,key);
    if(x===null&&y===null)return value(a,'serial')-value(b,'serial');
    if(x===null)return 1;if(y===null)return -1;
    if(x!==y)return down?y-x:x-y;
    return value(a,'serial')-value(b,'serial');});
  rows.forEach(function(tb){table.appendChild(tb);});
  table.setAttribute('data-sorted',(down?'-':'')+key);}
function toggle(tb,on){var t=tb.querySelector('tr.tree');if(t)t.classList.toggle('open',on);}
Array.prototype.forEach.call(table.querySelectorAll('th.sort'),function(th){
  th.addEventListener('click',function(){var k=th.getAttribute('data-key');dir[k]=!dir[k];
    sortBy(k,!dir[k]);});});
Array.prototype.forEach.call(table.tBodies,function(tb){
  var r=tb.querySelector('tr.report');
  if(r)r.addEventListener('click',function(e){if(e.target.tagName!=='A')toggle(tb);});});
location.hash.replace(/^#/,'').split('&').forEach(function(part){
  var kv=part.split('=');
  if(kv[0]==='sort'&&kv[1]){var down=kv[1].charAt(0)==='-';sortBy(down?kv[1].slice(1):kv[1],down);}
  if(kv[0]==='open'){var tb=document.getElementById('set-'+kv[1]);if(tb)toggle(tb,true);}});
})();
)";

// Serves as the visible serial and as part of element ids. The x keeps reports without a serial
// apart from the others: serial 2 gives "0002", while row 2 without one gives "x2".
std::string serial_text(const ReportRow& row, std::size_t index) {
  return row.serial >= 0 ? fmt("%04.0f", row.serial) : "x" + std::to_string(index);
}

// The text goes in as markup, unescaped, so callers escape it where needed.
std::string cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"num\">" : "<td>") + text + "</td>";
}

// Links hold a bare file name, so they work as long as the page lies in the folder of the reports.
std::string links(const ReportRow& row) {
  std::string s = "<a href=\"" + url_of_file(row.file) + "\">report</a>";
  for (const auto& [path, label] :
       {std::pair{newick_path(row.path), "Newick"}, {svg_path(row.path), "SVG"}}) {
    if (!plat::file_exists(path)) continue;
    // The link carries the last part of the resolved path, which can differ from the name that was
    // asked for.
    const std::string real = base_name(plat::resolve_path(path));
    s += " <a href=\"" + url_of_file(real) + "\">" + label + "</a>";
  }
  return s;
}

// The cells of praxol's table, from the serial to Dt.
std::string report_cells(const ReportRow& row, bool smallest, std::size_t index) {
  // Yields nine cells on each path, one for each heading before "Files"; a branch that adds or
  // drops one would shift the columns after it.
  const Report& r = row.report;
  std::string s = cell((smallest ? "&#9658;" : "") + serial_text(row, index), true);
  s += cell(kind_text(r.kind)) + cell(std::to_string(r.n), true);
  s += cell(html(correction_text(r)));
  s += cell(r.has_sum ? fmt("%.6f", r.sum) : "-", true);
  if (r.kind == ReportKind::Candidate && r.has_d) {
    // An untested D shows "?" for its deviation, "-" for its confidence and "untested" for its
    // significance, as no test stands behind such numbers.
    s += cell(fmt("%.5f", r.d) + " ± " + (r.d_untested ? std::string("?") : fmt("%.5f", r.sd)),
              true);
    if (r.d_untested) {
      s += cell("-", true) + cell("untested");
    } else {
      s += cell(fmt("%.2f", r.prob) + "%", true);
      // A D that is not significant shows the level it was held against, such as "no 95%".
      s += cell(r.non_significant ? "no " + fmt("%.0f", r.significance) + "%" : std::string("yes"));
    }
    s += cell(r.has_dt ? std::to_string(r.dt) : std::string("-"), true);
  } else {
    // Other reports put their support in the D column, followed by three blanks to fill the row.
    s += cell(html(support_text(row))) + cell("") + cell("") + cell("");
  }
  return s;
}

// A value that is missing gets no attribute: the script reads that as null and keeps the row last
// in either direction.
std::string data_attrs(const ReportRow& row, std::size_t index) {
  const Report& r = row.report;
  // Reports without a serial sort behind four-digit ones, in table order: row 2 gets 10002.
  std::string s = " data-serial=\"" +
                  std::to_string(row.serial >= 0 ? row.serial : 10000 + static_cast<int>(index)) +
                  "\"";
  if (r.error) return s;
  if (r.has_sum) s += " data-s=\"" + fmt("%.6f", r.sum) + "\"";
  if (r.kind == ReportKind::Candidate && r.has_d) {
    s += " data-d=\"" + fmt("%.6f", r.d) + "\"";
    if (!r.d_untested) s += " data-conf=\"" + fmt("%.6f", r.prob) + "\"";
  }
  return s;
}

}  // namespace

// Encodes each byte outside the unreserved characters. "é" is C3 A9 in UTF-8 and becomes "%C3%A9".
// A slash is encoded too, so this takes a file name and not a path.
std::string url_of_file(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would give a negative index into kHex.
  for (unsigned char c : name_to_utf8(name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string html_path(const ReportSet& set) {
  std::string name = set.stem;
  // Without a stem the page is named after the first report, less the four characters of its
  // extension: "apes.tre" gives "apes.html".
  if (name.empty() && !set.rows.empty()) {
    name = set.rows[0].file;
    if (name.size() > 4) name.erase(name.size() - 4);
  }
  return (set.folder == "/" ? "" : set.folder) + "/" + name + ".html";
}

std::string html_page(const ReportSet& set, const SvgOptions& svg) {
  const std::vector<int> smallest = smallest_sum_rows(set);
  const std::string name = base_name(html_path(set));
  // Drops the five characters of ".html", which html_path puts at the end of each name.
  const std::string title = name.substr(0, name.size() - 5);
  // Without scripts no click could open a tree, so the noscript style shows them all.
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      html(title) + ": trees</title>\n<style>\n" + kStyle +
      "</style>\n<noscript><style>tr.tree{display:table-row}</style></noscript>\n</head>\n<body>\n";
  s += "<h1>" + html(title) + ": " + std::to_string(set.rows.size()) + " report" +
       (set.rows.size() == 1 ? "" : "s") + "</h1>\n";
  // A relative folder is shown from the root; "." stands for the current folder itself.
  const std::string folder = set.folder.empty() || set.folder[0] != '/'
                                 ? plat::current_dir() + (set.folder == "." ? "" : "/" + set.folder)
                                 : set.folder;
  s += "<p class=\"where\">" + html(folder) +
       " &#8212; click a row to show its tree, a heading with a line under it to sort; "
       "&#9658; marks the smallest S of each distance correction.</p>\n";
  // Each data-key must match a data- attribute written by data_attrs.
  s += "<table id=\"reports\" data-sorted=\"serial\">\n<thead><tr><th>Ser.</th><th>Kind</th>"
       "<th>OTUs</th><th>Corr.</th><th class=\"sort\" data-key=\"s\">S</th>"
       "<th class=\"sort\" data-key=\"d\">" +
       std::string(set_has_support(set) ? "D ± sD / support" : "D ± sD") +
       "</th><th class=\"sort\" data-key=\"conf\">Conf."
       "</th><th>Signif.</th><th>Dt</th><th>Files</th></tr></thead>\n";
  for (std::size_t i = 0; i < set.rows.size(); ++i) {
    const ReportRow& row = set.rows[i];
    const Report& r = row.report;
    const std::string ser = serial_text(row, i);
    s += "<tbody id=\"set-" + ser + "\"" + data_attrs(row, i) + ">\n";
    if (r.error) {
      // The message spans the eight columns from "Kind" to "Dt", so serial and links stay under
      // their headings. A report in error has no tree row, which the script allows for.
      s += "<tr class=\"report bad\">" + cell(ser, true) + "<td colspan=\"8\">" + kFormatWrong +
           " " + std::string(report_error_text(r.error)) + "</td>" + cell(links(row)) +
           "</tr>\n</tbody>\n";
      continue;
    }
    const bool mark =
        std::find(smallest.begin(), smallest.end(), static_cast<int>(i)) != smallest.end();
    s += "<tr class=\"report\">" + report_cells(row, mark, i) + cell(links(row)) + "</tr>\n";
    s += "<tr class=\"tree\"><td colspan=\"10\">";
    if (r.n > kMaxDrawnOtus) {
      s += "More than " + std::to_string(kMaxDrawnOtus) + " OTUs: too large to draw.";
    } else {
      SvgOptions o = svg;
      o.support = row.support;
      // The pictures share one document, so ids inside them need a prefix of their own for each
      // report, such as "r0003-".
      o.id_prefix = "r" + ser + "-";
      // An XML declaration is not allowed in the middle of an HTML page.
      o.xml_declaration = false;
      s += "\n" + svg_picture(r, midpoint_root(r), row.file, o).text;
    }
    s += "</td></tr>\n</tbody>\n";
  }
  s += "</table>\n<script>\n" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return s;
}

}  // namespace praxol
