// igb_floor PORT: a static page of about the index page's size served by cpp-httplib alone, with the
// settings the in-game browser server uses; the floor the load script compares that server with.
#include <httplib.h>

#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    std::string page = "<HTML><HEAD><TITLE>Skillwright</TITLE></HEAD><BODY>";
    while (page.size() < 3000)
        page += "<p>a static line of text, as long as a line of a page</p>\r\n";
    page += "</BODY></HTML>";
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(3);
    server.Get(".*", [&page](const httplib::Request &, httplib::Response &res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    return server.listen("127.0.0.1", std::atoi(argv[1])) ? 0 : 1;
}
