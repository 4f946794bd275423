#!/usr/bin/python3
# Fake web service of the content clients, run like loopback_http_server.py (same arguments, listeners,
# routes file and captures) and written from the service's request and reply tables only. It keeps
# contents, their files, upload resources and revisions in memory and answers, on every listener:
#   web API          /api/ (and the alternative /alt/): content listing, content/<id>, deletion by the
#                    "_method" field, the environment post to content, cfile/<id>?path=, and upload/post,
#                    upload/begin/<id>, upload/add/<id>/<rid>, upload/removes/<id>/<rid>, upload/commit/<id>/<rid>
#   server settings  /config/<language>.xml naming the list and file hosts below
#   list host        /list/info.xml, /list/<revision>/list_all.xml, list_<page>.xml, <content type>.xml
#   file host        /cfiles/<id>/<file key>
#   storage host     /storage/<ticket>: checks the hidden fields the add step handed out, answers 204
#   other services   /svc/<locale>/catalog, info, item, material/a, material/b, fanzine; getmetadata.xml?contentid=
#                    (a content's "status", "ok" unless seeded; "Not material" for other content types) and
#                    getPoint.xml (the token's owner's balances, "0" unless seeded)
#   sign-out         /auth/signout (POST "auth_token", "ui_locales"): answers {} and forgets nothing else
#   test set-up      /fake/seed (POST, JSON): {"owner", "contents": [{"key", "name", "content_type", "revision",
#                    "created", "updated" (dates as the service writes them),
#                    "husk", "size", "sub_path", "data_version", "files": {key: {"b64", "date"}},
#                    "catalog_b64", "info_b64", "status"}], "points": {owner: [gold, gp]}} adds contents (the last two: the documents the catalog and
#                    info services answer for it); /fake/static (POST, JSON): {"path", "b64"} serves the bytes at
#                    that path;
#                    /fake/change (POST, JSON): {"key", "revision", "data_version", "files": {...}, "remove": [keys]}
#                    changes one; /fake/listing (POST, JSON) sets how the listings misbehave, each key optional:
#                    "ignore_offset" (every web API listing page starts at the first content), "ignore_type" (the
#                    content type filter is not applied), "oldest_first" (the sort is not honoured), "total"
#                    (a number the web API listing and the list host's head announce instead of the true count,
#                    or null to leave the element out), "empty_pages" (a list host page past the end answers an
#                    empty list rather than 404), "give_up_after" (web API listing requests answered before
#                    each further one gets 503)
#   print host       /print/<locale>/request announces, /print/upload takes the parts and reassembles them
#                    into <data folder>/print-<request id>.json ({"size", "sha256"})
# Scripted faults come first: a routes entry (exact path, or a prefix ending with "*") answers its scripted
# responses in order, counted from the first again whenever the routes change; after the last one the service answers when the entry says "then_service", else the
# last one repeats. A response with "service": true lets the service answer (after its "delay_ms"), with "name_files": n naming only
# its first n cfile elements.
# A response with "xml_fill": {"ns": text, "size": n} streams an XML document of n bytes whose root carries
# that "ns".
# The language header and the token header are not checked for the hosts that must not get them: the
# tests read the captures for that. A web API request without a usable token is refused with errno 1000.
import hashlib
import json
import os
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_http_server as base  # noqa: E402

TOKEN_HEADER = "X-QUIL-AUTH-TOKEN"
PAGE_SIZE = 2
data_folder = os.path.dirname(os.path.abspath(base.capture_dir))
state_lock = threading.Lock()


class State:
    def __init__(self):
        self.next_id = 1
        self.list_revision = 1
        self.contents = {}     # id -> content dict (committed)
        self.resources = {}    # resource id -> upload resource
        self.tickets = {}      # storage ticket -> (resource id, file key, [(name, value)])
        self.prints = {}       # request id -> {"total", "filesize", "ticket", "parts"}
        self.static = {}       # path -> bytes put there by /fake/static
        self.points = {}       # owner -> [gold, gp]
        self.signed_out = []   # tokens of the sign-outs asked for
        self.listing = {}      # the misbehaviour /fake/listing set
        self.listings = 0      # web API listing requests answered

    def new_id(self, prefix):
        n = self.next_id
        self.next_id += 1
        return "%s%d" % (prefix, n)


state = State()


def xml_text(text):
    return (str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def reply_xml(errno, inner="", root="response"):
    return '<?xml version="1.0" encoding="UTF-8"?><%s errno="%s">%s</%s>' % (root, errno, inner, root)


def error_xml(errno, message, tag="message"):
    return reply_xml(errno, "<%s>%s</%s>" % (tag, xml_text(message), tag))


def content_xml(c, with_files=True):
    fields = [("id", c["id"]), ("name", c["name"]), ("revision", c["revision"]), ("key", c["key"]),
              ("contentType", c["content_type"]), ("contentSubType", c["content_sub_type"]),
              ("size", c["size"]), ("owner", c["owner"]), ("acl", "private"), ("createdAt", c["created"]),
              ("updatedAt", c["updated"]), ("husk", c["husk"]), ("dataVersion", c["data_version"]),
              ("subPath", c["sub_path"]), ("basePath", ""), ("lock", 0), ("enable", c["enable"])]
    inner = "".join("<%s>%s</%s>" % (k, xml_text(v), k) for k, v in fields)
    if with_files:
        inner += "<cfiles>" + "".join(
            '<cfile lastModified="%s" versionId="%s" size="%d">%s</cfile>'
            % (xml_text(f["date"]), xml_text(f["version"]), len(f["bytes"]), xml_text(key))
            for key, f in sorted(c["files"].items())) + "</cfiles>"
    return "<Content>" + inner + "</Content>"


def named_files_only(reply, count):
    """The reply with only its first count cfile elements."""
    seen = [0]

    def keep(m):
        seen[0] += 1
        return m.group(0) if seen[0] <= count else b""
    return re.sub(rb"<cfile\b[^>]*>.*?</cfile>", keep, reply, flags=re.S)


def parse_multipart(content_type, body):
    """[(name, filename or None, bytes)] in body order."""
    m = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not m:
        return []
    delimiter = b"--" + m.group(1).encode("latin-1")
    parts = []
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, content = chunk.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        disposition = ""
        for line in head.decode("utf-8", "replace").split("\r\n"):
            if line.lower().startswith("content-disposition:"):
                disposition = line
        name = re.search(r'[; ]name="([^"]*)"', disposition)
        filename = re.search(r'filename="([^"]*)"', disposition)
        parts.append((urllib.parse.unquote(name.group(1)) if name else "",
                      filename.group(1) if filename else None, content))
    return parts


def fields_of(parts):
    return [(n, v.decode("utf-8")) for n, f, v in parts if f is None]


def first(fields, name, default=""):
    for n, v in fields:
        if n == name:
            return v
    return default


def all_of(fields, name):
    return [v for n, v in fields if n == name]


def now_text():
    # The service's date form, as the listings carry it ("lastModified" of every file).
    return time.strftime("%Y/%m/%d %H:%M:%S", time.gmtime())


class Request:
    def __init__(self, handler, path, query, body):
        self.handler = handler
        self.path = path
        self.query = urllib.parse.parse_qs(query, keep_blank_values=True)
        self.body = body
        self.parts = parse_multipart(handler.headers.get("Content-Type"), body) if body else []
        self.fields = fields_of(self.parts)
        self.host = handler.headers.get("Host", "127.0.0.1")
        self.scheme = "https" if handler.server.name != "http" else "http"

    def q(self, name, default=None):
        values = self.query.get(name)
        return values[0] if values else default

    def token(self):
        t = self.handler.headers.get(TOKEN_HEADER)
        return None if t in (None, "", "none") else t

    def url(self, path):
        return "%s://%s%s" % (self.scheme, self.host, path)


def ok(text, content_type="text/xml"):
    return {"status": 200, "bytes": text.encode("utf-8") if isinstance(text, str) else text,
            "type": content_type}


def status(code):
    return {"status": code, "bytes": b"", "type": "text/plain"}


# ---- web API ----

def visible(c, owner):
    return c["owner"] == owner


def total_xml(count):
    """The total element as the listing faults have it: the count, the announced number, or none."""
    if "total" not in state.listing:
        return "<total>%d</total>" % count
    if state.listing["total"] is None:
        return ""
    return "<total>%d</total>" % int(state.listing["total"])


def list_contents(r, owner, one=None):
    if one is not None:
        c = state.contents.get(one)
        if not c or not visible(c, owner):
            return ok(error_xml(2001, "content not found"))
        chosen = [c]
    else:
        chosen = [c for c in state.contents.values() if visible(c, owner)]
    faults = state.listing
    if one is None:
        state.listings += 1
        if "give_up_after" in faults and state.listings > int(faults["give_up_after"]):
            return status(503)
    ctype, key = r.q("content_type"), r.q("key", "")
    if ctype and not faults.get("ignore_type"):
        chosen = [c for c in chosen if c["content_type"] == ctype]
    if key:
        chosen = [c for c in chosen if c["key"] == key]
    if r.q("enable", "1") == "1":
        chosen = [c for c in chosen if c["enable"] == 1]
    newest_first = r.q("sort") != "husk_a"
    if faults.get("oldest_first"):
        newest_first = False
    chosen.sort(key=lambda c: c["serial"], reverse=newest_first)
    total = len(chosen)
    offset, limit = int(r.q("offset", "0") or 0), int(r.q("limit", "20") or 0)
    if faults.get("ignore_offset"):
        offset = 0
    page = chosen[offset:offset + limit]
    files = r.q("response_cfiles", "0") == "1"
    inner = total_xml(total) + "<revision>%d</revision>" % state.list_revision
    inner += "".join(content_xml(c, files) for c in page)
    return ok(reply_xml(0, inner))


def new_content(owner, fields, content_type, size=0):
    cid = state.new_id("c")
    return {"id": cid, "serial": state.next_id, "name": first(fields, "name"), "revision": "0",
            "key": first(fields, "key"), "content_type": content_type,
            "content_sub_type": first(fields, "content_sub_type"), "size": size, "owner": owner,
            "created": now_text(), "updated": now_text(), "husk": int(first(fields, "husk", "0") or 0),
            "data_version": first(fields, "data_version"), "sub_path": first(fields, "sub_path"), "enable": 1,
            "files": {}}


def add_file(c, key, data):
    c["files"][key] = {"bytes": bytes(data), "date": now_text(), "version": "v%d" % state.next_id}
    state.next_id += 1


def commit_change():
    state.list_revision += 1


def web_api(r, rest):
    owner = r.token()
    if owner is None:
        return ok(error_xml(1000, "sign-in required"))
    method = first(r.fields, "_method") if r.handler.command == "POST" else r.handler.command
    if rest == "content":
        if method == "GET":
            return list_contents(r, owner)
        if method == "DELETE":
            ctype = first(r.fields, "content_type")
            for cid in [k for k, c in state.contents.items() if visible(c, owner) and c["content_type"] == ctype]:
                del state.contents[cid]
            commit_change()
            return ok(reply_xml(0))
        if first(r.fields, "content_type") == "environment":
            c = new_content(owner, r.fields, "environment")
            for name, filename, data in r.parts:
                m = re.fullmatch(r"cfiles\[(.*)\]", name)
                if filename is not None and m:
                    add_file(c, m.group(1), data)
            c["size"] = sum(len(f["bytes"]) for f in c["files"].values())
            state.contents[c["id"]] = c
            commit_change()
            return ok(reply_xml(0, "<id>%s</id>" % c["id"]))
        return ok(error_xml(3000, "unknown request"))
    m = re.fullmatch(r"content/([^/]+)", rest)
    if m:
        cid = urllib.parse.unquote(m.group(1))
        if method == "GET":
            return list_contents(r, owner, cid)
        if method == "DELETE":
            c = state.contents.get(cid)
            if not c or not visible(c, owner):
                return ok(error_xml(2001, "content not found"))
            del state.contents[cid]
            commit_change()
            return ok(reply_xml(0))
        return ok(error_xml(3000, "unknown request"))
    m = re.fullmatch(r"cfile/([^/]+)", rest)
    if m:
        c = state.contents.get(urllib.parse.unquote(m.group(1)))
        key = r.q("path", "")
        if not c or not visible(c, owner) or key not in c["files"]:
            return status(404)
        return ok(c["files"][key]["bytes"], "application/octet-stream")
    m = re.fullmatch(r"upload/(post|begin|add|removes|commit)(?:/(.*))?", rest)
    if m and r.handler.command == "POST":
        segments = [urllib.parse.unquote(s) for s in (m.group(2) or "").split("/")] if m.group(2) else []
        return upload(r, owner, m.group(1), segments)
    return status(404)


def upload(r, owner, step, segments):
    f = r.fields
    if step == "post":
        if not first(f, "name"):
            return ok(error_xml(3001, "name required."))
        ctype = first(f, "content_type")
        c = new_content(owner, f, ctype, int(first(f, "size", "0") or 0))
        rid = state.new_id("r")
        state.resources[rid] = {"content": c, "new": True, "added": {}, "removed": [], "revision": None}
        thumb = [d for n, fn, d in r.parts if n == "thumbnail" and fn is not None]
        if thumb:
            c["thumbnail"] = thumb[0]
        return ok(reply_xml(0, "<resourceId>%s</resourceId>%s" % (rid, content_xml(c))))
    if not segments:
        return status(404)
    c = state.contents.get(segments[0])
    if step == "begin":
        if not c or not visible(c, owner):
            return ok(error_xml(2001, "content not found"))
        rid = state.new_id("r")
        state.resources[rid] = {"content": c, "new": False, "added": {}, "removed": [],
                                "revision": c["revision"], "size": first(f, "size")}
        return ok(reply_xml(0, "<resourceId>%s</resourceId><revision>%s</revision>" % (rid, c["revision"])))
    if len(segments) != 2 or segments[1] not in state.resources:
        return ok(error_xml(2002, "no such upload"))
    res = state.resources[segments[1]]
    if res["content"]["id"] != segments[0] or res["content"]["owner"] != owner:
        return ok(error_xml(2002, "no such upload"))
    if step == "add":
        key = first(f, "key")
        ticket = state.new_id("t")
        hidden = [("key", "%s/%s/%s" % (segments[0], segments[1], key)), ("policy", "p-" + ticket + " & =x"),
                  ("signature", hashlib.sha256(ticket.encode()).hexdigest()), ("content-type", first(f, "content_type"))]
        state.tickets[ticket] = (segments[1], key, hidden)
        inputs = "".join('<input type="hidden" name="%s" value="%s"/>' % (xml_text(n), xml_text(v)) for n, v in hidden)
        form = '<form action="%s" method="post">%s<input type="submit" name="go" value="Upload"/></form>' % (
            xml_text(r.url("/storage/" + ticket)), inputs)
        return ok(reply_xml(0, form))
    if step == "removes":
        res["removed"] += all_of(f, "removes[]")
        return ok(reply_xml(0))
    if step == "commit":
        revision = first(f, "revision")
        c = res["content"]
        if revision and revision != c["revision"]:
            return ok(error_xml(2003, "the content changed meanwhile"))
        if not first(f, "name"):
            return ok(error_xml(3001, "name required."))
        files = dict(c["files"])
        for key in res["removed"]:
            files.pop(key, None)
        for key, data in res["added"].items():
            files[key] = data
        c["files"] = files
        c["name"], c["data_version"] = first(f, "name"), first(f, "data_version")
        c["revision"] = str(int(c["revision"]) + 1)
        c["updated"] = now_text()
        state.contents[c["id"]] = c
        del state.resources[segments[1]]
        commit_change()
        return ok(reply_xml(0, content_xml(c)))
    return status(404)


def storage(r, ticket):
    entry = state.tickets.get(ticket)
    if entry is None:
        return {"status": 403, "bytes": error_xml(403, "unknown ticket", "Message").encode(), "type": "text/xml"}
    rid, key, hidden = entry
    texts = [(n, v) for n, v in r.fields]
    files = [(n, fn, d) for n, fn, d in r.parts if fn is not None]
    if texts != hidden or len(files) != 1 or files[0][0] != "file":
        return {"status": 403, "bytes": error_xml(403, "fields do not match", "Message").encode(), "type": "text/xml"}
    res = state.resources.get(rid)
    if res is None:
        return status(403)
    res["added"][key] = {"bytes": files[0][2], "date": now_text(), "version": "v%d" % state.next_id,
                         "filename": files[0][1]}
    state.next_id += 1
    del state.tickets[ticket]
    return status(204)


# ---- list host, file host, settings ----

def published():
    return sorted((c for c in state.contents.values() if c["enable"] == 1), key=lambda c: c["serial"])


def list_host(r, rest):
    if rest == "info.xml":
        return ok(reply_xml(0, total_xml(len(published())) + "<revision>rev%d</revision>" % state.list_revision,
                            "info"))
    m = re.fullmatch(r"([^/]+)/([^/]+)\.xml", rest)
    if not m or urllib.parse.unquote(m.group(1)) != "rev%d" % state.list_revision:
        return status(404)
    name, chosen = urllib.parse.unquote(m.group(2)), published()
    page = re.fullmatch(r"list_(\d+)", name)
    if name == "list_all":
        pass
    elif page:
        n = int(page.group(1))
        chosen = chosen[n * PAGE_SIZE:(n + 1) * PAGE_SIZE]
        if not chosen and not state.listing.get("empty_pages"):
            return status(404)
    else:
        chosen = [c for c in chosen if c["content_type"] == name]
    return ok(reply_xml(0, "".join(content_xml(c) for c in chosen), "list"))


def file_host(rest):
    cid, _, key = rest.partition("/")
    c = state.contents.get(urllib.parse.unquote(cid))
    key = urllib.parse.unquote_plus(key)
    if not c or key not in c["files"]:
        return status(404)
    return ok(c["files"][key]["bytes"], "application/octet-stream")


# ---- single-request services ----

def metadata(r):
    c = state.contents.get(r.q("contentid", ""))
    if c is None:
        return ok(error_xml(2001, "content not found", "error"))
    if c["content_type"] != "material":
        return ok(error_xml(2002, "Not material", "error"))
    return ok(reply_xml(0, "<item><status>%s</status></item>" % xml_text(c.get("status", "ok"))))


def point_balances(owner):
    if owner is None:
        return ok(error_xml(1000, "sign-in required", "error"))
    gold, gp = state.points.get(owner, [0, 0])
    return ok(reply_xml(0, "<gold>%d</gold><gp>%d</gp>" % (int(gold), int(gp))))


def auth(r, rest):
    if rest != "signout" or r.handler.command != "POST":
        return status(404)
    form = urllib.parse.parse_qs(r.body.decode("utf-8", "replace"), keep_blank_values=True)
    state.signed_out.append((form.get("auth_token") or [""])[0])
    return ok("{}", "application/json")


def services(r, rest):
    owner = r.token()
    f = r.fields
    if re.fullmatch(r"[^/]+/getmetadata\.xml", rest):
        return metadata(r)
    if re.fullmatch(r"[^/]+/getPoint\.xml", rest):
        return point_balances(owner)
    m = re.fullmatch(r"[^/]+/(catalog|info|item|material/a|material/b|fanzine)", rest)
    if not m or r.handler.command != "POST":
        return status(404)
    kind = m.group(1)
    if kind.startswith("material"):
        if owner is None:
            return ok(error_xml(1000, "sign-in required", "error"))
        if not first(f, "name"):
            return ok(error_xml(3001, "name required", "error"))
        c = new_content(owner, f, "material")
        c["sub_path"] = kind
        for name, filename, data in r.parts:
            if filename is not None:
                add_file(c, name, data)
        state.contents[c["id"]] = c
        commit_change()
        return ok(reply_xml(0, "<contentid>%s</contentid>" % c["id"]))
    if kind == "fanzine":
        if owner is None:
            return ok(error_xml(1000, "sign-in required", "error"))
        if first(f, "refuse") == "1":
            return ok(error_xml(9500, "refused", "error"))
        c = new_content(owner, f, "fanzine")
        state.contents[c["id"]] = c
        return ok(reply_xml(0, "<viewerURL>%s</viewerURL>" % xml_text(r.url("/viewer/" + c["id"]))))
    c = state.contents.get(first(f, "contentid"))
    if kind == "catalog":
        if c is None:
            return ok(error_xml(2001, "content not found", "error"))
        if "catalog_doc" in c:
            return ok(c["catalog_doc"])
        return ok(reply_xml(0, content_xml(c), "catalog"))
    if kind == "info":
        if c is None:
            return ok(error_xml(2001, "content not found", "error"))
        if "info_doc" in c:
            return ok(c["info_doc"])
        return ok(reply_xml(0, "<uuid>%s</uuid><name>%s</name>" % (xml_text(first(f, "uuid")), xml_text(c["name"])),
                            "info"))
    idref = first(f, "idref")
    if c is None or idref not in c["files"]:
        return ok(error_xml(2001, "item not found", "error"))
    return ok(c["files"][idref]["bytes"], "application/octet-stream")


def print_host(r, rest):
    f = r.fields
    if re.fullmatch(r"[^/]+/request", rest):
        if r.token() is None:
            return ok(error_xml(1000, "sign-in required"))
        rid, ticket = state.new_id("q"), state.new_id("k")
        state.prints[rid] = {"total": int(first(f, "total", "0") or 0), "filesize": int(first(f, "filesize", "0") or 0),
                             "filename": first(f, "filename"), "ticket": ticket, "parts": {}}
        params = "".join("<param>%s</param>" % p for p in ("ticket", "request_id", "num", "data"))
        return ok(reply_xml(0, "<requestId>%s</requestId><api>%s</api><ticket>%s</ticket><params>%s</params>"
                            % (rid, xml_text(r.url("/print/upload")), ticket, params)))
    if rest == "upload":
        job = state.prints.get(first(f, "request_id"))
        data = [d for n, fn, d in r.parts if n == "data" and fn is not None]
        if job is None or first(f, "ticket") != job["ticket"] or len(data) != 1:
            return ok(error_xml(2001, "unknown print request"))
        job["parts"][int(first(f, "num", "0"))] = data[0]
        if sorted(job["parts"]) == list(range(1, job["total"] + 1)):
            whole = b"".join(job["parts"][n] for n in range(1, job["total"] + 1))
            with open(os.path.join(data_folder, "print-%s.json" % first(f, "request_id")), "w") as out:
                json.dump({"size": len(whole), "sha256": hashlib.sha256(whole).hexdigest(),
                           "announced": job["filesize"], "filename": job["filename"]}, out)
        return ok(reply_xml(0))
    return status(404)


def config(r, rest):
    return ok('<?xml version="1.0"?><config><listBaseUrl>%s</listBaseUrl><cfileBaseUrl>%s</cfileBaseUrl></config>'
              % (xml_text(r.url("/list/")), xml_text(r.url("/cfiles/"))))


def fake_control(r, rest):
    import base64
    spec = json.loads(r.body.decode("utf-8") or "{}")

    def put_files(c, files):
        for key, f in files.items():
            add_file(c, key, base64.b64decode(f.get("b64", "")))
            if f.get("date"):
                c["files"][key]["date"] = f["date"]
        c["size"] = max(int(c.get("size", 0)), sum(len(x["bytes"]) for x in c["files"].values()))

    if rest == "seed":
        ids = []
        for s in spec.get("contents", []):
            c = new_content(spec.get("owner", ""), [], s.get("content_type", "material"))
            for k in ("key", "name", "revision", "sub_path", "data_version", "created", "updated"):
                c[k] = str(s.get(k, c[k]))
            c["husk"], c["size"] = int(s.get("husk", 0)), int(s.get("size", 0))
            for k in ("catalog", "info"):
                if s.get(k + "_b64"):
                    c[k + "_doc"] = base64.b64decode(s[k + "_b64"])
            if "status" in s:
                c["status"] = str(s["status"])
            put_files(c, s.get("files", {}))
            state.contents[c["id"]] = c
            ids.append(c["id"])
        for owner, balances in spec.get("points", {}).items():
            state.points[owner] = balances
        commit_change()
        return ok(json.dumps(ids), "application/json")
    if rest == "listing":
        state.listing = spec
        state.listings = 0
        return ok("{}", "application/json")
    if rest == "static":
        state.static[spec["path"]] = base64.b64decode(spec.get("b64", ""))
        return ok("{}", "application/json")
    if rest == "change":
        for c in state.contents.values():
            if c["key"] == spec.get("key"):
                for key in spec.get("remove", []):
                    c["files"].pop(key, None)
                put_files(c, spec.get("files", {}))
                for k in ("revision", "data_version"):
                    if k in spec:
                        c[k] = str(spec[k])
                commit_change()
                return ok("{}", "application/json")
        return status(404)
    return status(404)


HOSTS = [("/fake/", fake_control), ("/api/", web_api), ("/alt/", web_api), ("/list/", list_host), ("/svc/", services), ("/print/", print_host),
         ("/config/", config), ("/auth/", auth)]


def serve_request(r):
    with state_lock:
        if r.path in state.static:
            return ok(state.static[r.path], "application/octet-stream")
        for prefix, answer in HOSTS:
            if r.path.startswith(prefix):
                return answer(r, r.path[len(prefix):])
        if r.path.startswith("/cfiles/"):
            return file_host(r.path[len("/cfiles/"):])
        if r.path.startswith("/storage/"):
            return storage(r, r.path[len("/storage/"):])
    return status(404)


def find_route(routes, path):
    if path in routes:
        return path, routes[path]
    best = None
    for key in routes:
        if key.endswith("*") and path.startswith(key[:-1]) and (best is None or len(key) > len(best)):
            best = key
    return (best, routes[best]) if best else (path, None)


last_routes = [None]


class ServiceHandler(base.Handler):
    def handle_any(self):
        path, _, query = self.path.partition("?")
        routes = base.load_routes()
        with base.counter_lock:
            # New routes count their answers from the first again.
            if routes != last_routes[0]:
                last_routes[0] = routes
                base.counters.clear()
        key, route = find_route(routes, path)
        keep = not (route or {}).get("hash_only")
        length, sha, body = self.read_body(keep)
        with base.counter_lock:
            n = base.counters.get(key, 0)
            base.counters[key] = n + 1
            base.capture_index[0] += 1
            index = base.capture_index[0]
        lines = ["method " + self.command, "path " + path, "query " + query, "listener " + self.server.name,
                 "length %d" % length, "sha256 " + sha] + ["header %s: %s" % (k, v) for k, v in self.headers.items()]
        if keep:
            with open(os.path.join(base.capture_dir, "%d.body" % index), "wb") as f:
                f.write(body)
        tmp = os.path.join(base.capture_dir, "%d.tmp" % index)
        with open(tmp, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(tmp, os.path.join(base.capture_dir, "%d.txt" % index))
        scripted = None
        if route is not None:
            answers = route.get("responses") or [{}]
            if n < len(answers) or not route.get("then_service"):
                scripted = answers[min(n, len(answers) - 1)]
        if scripted is not None and scripted.get("delay_ms"):
            time.sleep(scripted["delay_ms"] / 1000.0)
        if scripted is not None and not scripted.get("service"):
            if scripted.get("drop"):
                self.close_connection = True
                try:
                    self.connection.shutdown(base.socket.SHUT_RDWR)
                except OSError:
                    pass
                return
            if "xml_fill" in scripted:
                return self.answer_xml_fill(scripted["xml_fill"])
            return self.answer(scripted.get("status", 302 if scripted.get("redirect") else 200), scripted, length, sha)
        try:
            result = serve_request(Request(self, path, query, bytes(body)))
        except Exception as e:  # a fault of the fake: a 500 that names it
            result = {"status": 500, "bytes": ("fake service: %r" % e).encode(), "type": "text/plain"}
        if scripted is not None and "name_files" in scripted:
            result = dict(result, bytes=named_files_only(result["bytes"], int(scripted["name_files"])))
        self.send_response(result["status"])
        self.send_header("Content-Type", result["type"])
        self.send_header("Content-Length", str(len(result["bytes"])))
        self.end_headers()
        try:
            self.wfile.write(result["bytes"])
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, base.ssl.SSLError):
            self.close_connection = True

    def answer_xml_fill(self, fill):
        head = ('<?xml version="1.0" encoding="UTF-8"?><root ns="%s">' % xml_text(fill["ns"])).encode()
        tail = b"</root>"
        item = b"<a>" + b"x" * 57 + b"</a>"  # 64 bytes: a document tree of them would be many times larger
        size = max(int(fill["size"]), len(head) + len(tail))
        middle = size - len(head) - len(tail)
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            self.wfile.write(head)
            block = item * 1024
            count, rest = divmod(middle, len(item))
            while count:
                n = min(count, 1024)
                self.wfile.write(block[:n * len(item)])
                count -= n
            self.wfile.write(b" " * rest)
            self.wfile.write(tail)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, base.ssl.SSLError):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


if __name__ == "__main__":
    base.serve(ServiceHandler)
