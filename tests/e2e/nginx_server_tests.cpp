/*
 * Checks the nginx test helper itself by fetching a file with curl while the server object lives,
 * then probing its port once the object is gone.
 */
#include "tests/support/nginx_server.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(NginxServer, ServesTheRootFolderUntilDestroyed) {
    TempDir root;
    root.write("sub/hello.txt", "hello from nginx\n");
    // Kept outside the block because the port is still needed after the server is destroyed.
    uint16_t port = 0;
    {
        NginxServer server(root.path());
        ASSERT_TRUE(server.ok()) << server.startError();
        port = server.port();
        EXPECT_EQ(server.hostPort(), "127.0.0.1:" + std::to_string(port));
        ChildProcess curl(
            {"/usr/bin/curl", "-s", "-f", "http://" + server.hostPort() + "/sub/hello.txt"});
        EXPECT_EQ(curl.wait(10000), 0) << curl.errors();
        EXPECT_EQ(curl.output(), "hello from nginx\n");
    }
    EXPECT_FALSE(acceptsConnections(port));
}

}  // namespace
