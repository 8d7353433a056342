using System;

namespace Zorvik.Orbyte
{
    public class Scene : SceneObject
    {
        public Scene()
        {
        }
    }

    public class Node : SceneObject
    {
        public Node()
        {
        }

        public Node(string name)
            : base(name)
        {
        }
    }

    public class Entity : SceneObject
    {
        protected Entity()
        {
        }

        protected Entity(string name)
            : base(name)
        {
        }
    }

    public class Group : Z3DObject
    {
        public Group(string name)
            : base(name)
        {
        }
    }

    public class ImportException : Exception
    {
        public ImportException(string msg)
            : base(msg)
        {
        }
    }

    public class ExportException : Exception
    {
        public ExportException(string msg)
            : base(msg)
        {
        }
    }
}
